// Every key of a burst goes to the widget that has the focus when that key is handled.
#pragma once

namespace qf {

// The toolkit picks the widget that gets keys once per pass of its loop, then hands it every
// key it read in that pass. Keys typed together (a paste, a fast typist, a terminal that sends
// them in one write) therefore all went to the widget that had the focus before the first one
// acted: the hot key typed right after the key that opened a menu reached the window under the
// menu and was lost. After each key this picks the widget again, as the next pass would.
// Call once, after the application object is built (it sets the toolkit's key handlers).
void RouteEachKeyToTheFocus();

}  // namespace qf
