// Start-up without the toolkit's wait for an answerback that the terminal never sends.
#pragma once

namespace qf {

// The toolkit's terminal detection writes ENQ and waits 150 ms for the terminal's answerback
// before it asks anything else, on every terminal and whatever its options say. Only PuTTY's
// answer is looked at, and PuTTY is known from its reply to the next query (secondary device
// attributes) as well. While an enabled AnswerbackSkip lives, that ENQ is not written and the
// wait for its answer returns at once, so nothing else of the detection changes. Enable it only
// for terminals that never answer (AnswerbackNeverComes): one that did would have its answer
// arrive later as typed keys.
//
// The skip meets the toolkit's own calls, read in its one version named in the .cpp file. With
// any other version it stays off, and Missed() tells an enabled skip that did not meet both calls
// (the ENQ and the wait after it), so that a changed toolkit is seen at the next start.
class AnswerbackSkip {
 public:
  explicit AnswerbackSkip(bool enabled);
  ~AnswerbackSkip();
  // True when the skip was asked for but did not drop the ENQ and skip its wait.
  bool Missed() const;
  AnswerbackSkip(const AnswerbackSkip&) = delete;
  AnswerbackSkip& operator=(const AnswerbackSkip&) = delete;

 private:
  bool enabled_;
};

}  // namespace qf
