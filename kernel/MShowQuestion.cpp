/*
 * Routes each question through an atomic function pointer that starts at AnswerIgnore and may be
 * swapped while other threads ask.
 */
#include "kernel/MShowQuestion.h"

#include <atomic>
#include <cstdio>

namespace {

MAnswer AnswerIgnore(MControl*, const MStringT<60>& text)
{
    const std::string bytes = text.GetSTDString();
    std::fprintf(stderr, "%s\nAnswered Ignore: nobody to ask.\n", bytes.c_str());
    return MAnswer::Ignore;
}

std::atomic<MQuestionPresenter> sQuestionPresenter{&AnswerIgnore};

} // namespace

MAnswer MShowYesNoIgnore(MControl* parent, const MStringT<60>& text)
{
    return sQuestionPresenter.load()(parent, text);
}

MQuestionPresenter MSetQuestionPresenter(MQuestionPresenter presenter)
{
    // Null turns into AnswerIgnore here, so MShowYesNoIgnore can call unchecked.
    return sQuestionPresenter.exchange(presenter != nullptr ? presenter : &AnswerIgnore);
}
