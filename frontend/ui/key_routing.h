// Every key of a burst goes to the widget that has the focus when that key is handled.
#pragma once

namespace qf {

// The toolkit picks the widget that gets keys once per pass of its loop, then hands it every
// key it read in that pass. Keys typed together (a paste, a fast typist, a terminal that sends
// them in one write) therefore all went to the widget that had the focus before the first one
// acted: the hot key typed right after the key that opened a menu reached the window under the
// menu and was lost. After each key this picks the widget again, as the next pass would.
//
// The toolkit also reads Esc followed by a whole key sequence (Esc, then F5 a moment later, both
// read together) as Alt with that key, a form some terminals use for Alt+F5; the front end has
// no such keys, so the F5 was lost. Those keys are handed on as two, the Esc and then the key.
// Alt+F3, which closes the Messages window, stays.
// Call once, after the application object is built (it sets the toolkit's key handlers).
void RouteEachKeyToTheFocus();

}  // namespace qf
