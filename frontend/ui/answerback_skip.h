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
class AnswerbackSkip {
 public:
  explicit AnswerbackSkip(bool enabled);
  ~AnswerbackSkip();
  AnswerbackSkip(const AnswerbackSkip&) = delete;
  AnswerbackSkip& operator=(const AnswerbackSkip&) = delete;
};

}  // namespace qf
