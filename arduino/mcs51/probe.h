// The quillforge probe: ENQ (05), a byte the flasher never sends, asks which firmware this
// is. It is no ASCII digit and no STK500v2 frame start, so the other firmwares at this speed
// pass over it.
#pragma once

#define PROBE_REQUEST 0x05

// Sends "QF mcs51 <version>" and CR LF.
void probe_answer(void);
