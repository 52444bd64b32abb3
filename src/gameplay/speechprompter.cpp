// own
#include "speechprompter.h"
// std
#include <utility>

namespace {

platform::Utterance Part(const std::string &AText)
{
    const QString text = QString::fromStdString(AText);
    return {text, platform::LanguageOfText(text)};
}

} // namespace

TSpeechPrompter::TSpeechPrompter(platform::Speaker &ASpeaker)
    : FSpeaker(ASpeaker)
{
}

void TSpeechPrompter::SetEnabled(bool AEnabled)
{
    if (FEnabled && !AEnabled)
        FSpeaker.stop();
    FEnabled = AEnabled;
}

std::vector<platform::Utterance> TSpeechPrompter::Pair(const std::string &AQuestion, const std::string &AAnswer)
{
    std::vector<platform::Utterance> parts;
    if (!AQuestion.empty())
        parts.push_back(Part(AQuestion));
    if (!AAnswer.empty())
        parts.push_back(Part(AAnswer));
    return parts;
}

void TSpeechPrompter::TurnStarted(const std::string &APrompt, int32_t ATarget, const std::string &AQuestion,
                                  const std::string &AAnswer)
{
    FTarget = ATarget;
    if (!FEnabled)
        return;
    std::vector<platform::Utterance> parts;
    if (!APrompt.empty())
        parts.push_back(Part(APrompt));
    for (platform::Utterance &part : Pair(AQuestion, AAnswer))
        parts.push_back(std::move(part));
    FSpeaker.say(parts);
}

void TSpeechPrompter::AimMoved(int32_t ATarget, const std::string &AQuestion, const std::string &AAnswer)
{
    // The mouse reports every move over a target: the same target is not read again.
    if (ATarget == FTarget)
        return;
    FTarget = ATarget;
    if (!FEnabled)
        return;
    // A blank target has nothing to read; what was read of the last target is cut off all the same.
    FSpeaker.say(Pair(AQuestion, AAnswer));
}

void TSpeechPrompter::Silence()
{
    FTarget = NoTarget;
    if (FEnabled)
        FSpeaker.stop();
}
