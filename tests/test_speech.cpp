// The board read aloud: which language a text is read in, what the prompter reads when a turn
// starts and the aim moves, what it cuts off, and its silence while the player's option is off;
// the notice of a speaker without a voice.

// own
#include "gameplay/speechprompter.h"
#include "platform/speech.h"
#include "recordingspeaker.h"
// third-party
#include <gtest/gtest.h>
// std
#include <ostream>
#include <string>
#include <vector>

using platform::SpeechLanguage;
using platform::Utterance;
using testdata::RecordingSpeaker;

namespace platform {

void PrintTo(const Utterance &utterance, std::ostream *out)
{
    *out << '"' << utterance.text.toStdString() << "\" "
         << (utterance.language == SpeechLanguage::English ? "en" : "ru");
}

} // namespace platform

namespace {

Utterance Ru(const char *text)
{
    return {QString::fromUtf8(text), SpeechLanguage::Russian};
}

Utterance En(const char *text)
{
    return {QString::fromUtf8(text), SpeechLanguage::English};
}

// ---- the language of a text ----

struct LanguageCase {
    const char *name;
    const char *text;
    SpeechLanguage language;
};

void PrintTo(const LanguageCase &c, std::ostream *out)
{
    *out << '"' << c.text << "\" " << (c.language == SpeechLanguage::English ? "en" : "ru");
}

class LanguageOfText : public ::testing::TestWithParam<LanguageCase>
{
};

TEST_P(LanguageOfText, isTheLanguageOfMostOfItsLetters)
{
    EXPECT_EQ(platform::LanguageOfText(QString::fromUtf8(GetParam().text)), GetParam().language) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, LanguageOfText,
                         ::testing::Values(LanguageCase{"russianWord", "кошка", SpeechLanguage::Russian},
                                           LanguageCase{"russianWithYo", "Ёжик", SpeechLanguage::Russian},
                                           LanguageCase{"englishWord", "cat", SpeechLanguage::English},
                                           LanguageCase{"chemicalSymbol", "Fe", SpeechLanguage::English},
                                           // Figures and signs only: read as a Russian child reads them.
                                           LanguageCase{"sum", "8 + 2", SpeechLanguage::Russian},
                                           LanguageCase{"empty", "", SpeechLanguage::Russian},
                                           // Mixed: the letters that are more.
                                           LanguageCase{"moreLatin", "New York — Нью", SpeechLanguage::English},
                                           LanguageCase{"moreCyrillic", "apple — яблоко", SpeechLanguage::Russian},
                                           LanguageCase{"formulaAndWord", "H2O — вода", SpeechLanguage::Russian},
                                           LanguageCase{"englishNameAndRussian", "the Thames — Темза",
                                                        SpeechLanguage::English},
                                           // As many of each: Russian, the game's own language.
                                           LanguageCase{"asManyOfEach", "ab вг", SpeechLanguage::Russian},
                                           // Letters of neither alphabet count for neither.
                                           LanguageCase{"greekLetters", "αβγδ a", SpeechLanguage::English}),
                         [](const ::testing::TestParamInfo<LanguageCase> &info) { return info.param.name; });

TEST(SpeechLocale, russianIsReadInRussiaAndEnglishInBritain)
{
    EXPECT_EQ(platform::SpeechLocale(SpeechLanguage::Russian).language(), QLocale::Russian);
    EXPECT_EQ(platform::SpeechLocale(SpeechLanguage::English).language(), QLocale::English);
    EXPECT_EQ(platform::SpeechLocale(SpeechLanguage::English).territory(), QLocale::UnitedKingdom);
}

// ---- the prompter ----

class SpeechPrompter : public ::testing::Test
{
protected:
    SpeechPrompter() { prompter.SetEnabled(true); }

    RecordingSpeaker speaker;
    TSpeechPrompter prompter{speaker};
};

TEST_F(SpeechPrompter, turnStartReadsThePromptThenTheAimedPairEachInItsLanguage)
{
    prompter.TurnStarted("Найдите верную мишень", 2, "cat", "кошка");

    ASSERT_EQ(speaker.readings.size(), 1u);
    EXPECT_EQ(speaker.readings[0].parts, (std::vector<Utterance>{Ru("Найдите верную мишень"), En("cat"), Ru("кошка")}));
    EXPECT_FALSE(speaker.readings[0].cutOff);
}

TEST_F(SpeechPrompter, aimMovingToAnotherTargetCutsOffAndReadsItsPair)
{
    prompter.TurnStarted("Найдите неверную мишень", 2, "8 + 2", "10");
    prompter.AimMoved(3, "dog", "собака");
    // The child waits for the whole pair before moving on.
    speaker.finishReading();
    prompter.AimMoved(4, "Fe", "железо");

    ASSERT_EQ(speaker.readings.size(), 3u);
    EXPECT_TRUE(speaker.readings[1].cutOff);
    EXPECT_EQ(speaker.readings[1].parts, (std::vector<Utterance>{En("dog"), Ru("собака")}));
    EXPECT_FALSE(speaker.readings[2].cutOff);
    EXPECT_EQ(speaker.readings[2].parts, (std::vector<Utterance>{En("Fe"), Ru("железо")}));
    EXPECT_EQ(prompter.Target(), 4);
}

TEST_F(SpeechPrompter, aimStayingOnTheTargetDoesNotReadItAgain)
{
    prompter.TurnStarted("Найдите верную мишень", 2, "а", "арбуз");
    // The mouse reports every move over the target it is on.
    prompter.AimMoved(2, "а", "арбуз");
    prompter.AimMoved(1, "б", "банан");
    prompter.AimMoved(1, "б", "банан");
    prompter.AimMoved(1, "б", "банан");

    ASSERT_EQ(speaker.readings.size(), 2u);
    EXPECT_EQ(speaker.readings[1].parts, (std::vector<Utterance>{Ru("б"), Ru("банан")}));
    EXPECT_EQ(speaker.stops, 0);
}

TEST_F(SpeechPrompter, blankTargetCutsOffTheReadingAndReadsNothing)
{
    prompter.TurnStarted("Найдите верную мишень", 2, "7 - 3", "4");
    prompter.AimMoved(0, "", "");

    EXPECT_EQ(speaker.readings.size(), 1u);
    EXPECT_EQ(speaker.stopsCuttingOff, 1);
    EXPECT_FALSE(speaker.reading);
}

TEST_F(SpeechPrompter, aimAfterSilenceReadsItsTargetAgain)
{
    prompter.TurnStarted("Найдите верную мишень", 2, "кот", "cat");
    // A pause: the reading stops, and after it the target in the aim is read again.
    prompter.Silence();
    prompter.AimMoved(2, "кот", "cat");

    EXPECT_EQ(speaker.stopsCuttingOff, 1);
    ASSERT_EQ(speaker.readings.size(), 2u);
    EXPECT_FALSE(speaker.readings[1].cutOff);
    EXPECT_EQ(speaker.readings[1].parts, (std::vector<Utterance>{Ru("кот"), En("cat")}));
}

TEST_F(SpeechPrompter, nextTurnCutsOffTheLastTurnsReading)
{
    prompter.TurnStarted("Найдите верную мишень", 2, "2 + 2", "4");
    prompter.TurnStarted("Найдите верную мишень", 2, "3 + 3", "6");

    ASSERT_EQ(speaker.readings.size(), 2u);
    EXPECT_TRUE(speaker.readings[1].cutOff);
    EXPECT_EQ(speaker.readings[1].parts, (std::vector<Utterance>{Ru("Найдите верную мишень"), Ru("3 + 3"), Ru("6")}));
}

TEST(SpeechPrompterOff, readsAndCutsOffNothing)
{
    RecordingSpeaker speaker;
    // Off until the player's option turns it on.
    TSpeechPrompter prompter(speaker);
    prompter.TurnStarted("Найдите верную мишень", 2, "cat", "кошка");
    prompter.AimMoved(3, "dog", "собака");
    prompter.AimMoved(0, "", "");
    prompter.Silence();
    prompter.SetEnabled(false);

    EXPECT_TRUE(speaker.readings.empty());
    EXPECT_EQ(speaker.stops, 0);
}

TEST_F(SpeechPrompter, optionTurnedOffCutsOffAndTurnedOnReadsTheNextAim)
{
    prompter.TurnStarted("Найдите верную мишень", 2, "cat", "кошка");
    prompter.SetEnabled(false);
    EXPECT_EQ(speaker.stopsCuttingOff, 1);
    prompter.AimMoved(3, "dog", "собака");
    prompter.SetEnabled(true);
    // The aim is still on the target it moved to while the option was off.
    prompter.AimMoved(3, "dog", "собака");
    prompter.AimMoved(4, "cow", "корова");

    ASSERT_EQ(speaker.readings.size(), 2u);
    EXPECT_EQ(speaker.readings[1].parts, (std::vector<Utterance>{En("cow"), Ru("корова")}));
}

// ---- a speaker without a voice ----

TEST(SpeakerNotice, isGivenOnceAlsoToAHandlerThatComesLater)
{
    RecordingSpeaker speaker;
    speaker.loseVoice(QStringLiteral("Озвучка недоступна"));
    std::vector<QString> shown;
    speaker.setNoticeHandler([&shown](const QString &message) { shown.push_back(message); });
    speaker.loseVoice(QStringLiteral("Озвучка недоступна снова"));
    speaker.setNoticeHandler([&shown](const QString &message) { shown.push_back(message); });

    EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("Озвучка недоступна")});
    EXPECT_FALSE(speaker.available());
}

TEST(SpeakerNotice, goesToTheHandlerInPlaceWhenFound)
{
    RecordingSpeaker speaker;
    std::vector<QString> shown;
    speaker.setNoticeHandler([&shown](const QString &message) { shown.push_back(message); });
    EXPECT_TRUE(shown.empty());
    speaker.loseVoice(QStringLiteral("Озвучка недоступна"));

    EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("Озвучка недоступна")});
}

} // namespace
