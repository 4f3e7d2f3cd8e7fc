/*
 * Types scripted keys into the settings dialog and checks the screens, the settings in the state
 * and the bytes of Franca.rec and Franca.dsa. An opening screen is followed by seven setting
 * screens in fixed order: monitor, screen size, sound, tune, score signals, key blinking, DSA
 * mode. SPACE moves a value on and Enter goes to the next screen, so n Enters reach setting screen
 * n and the eighth Enter ends the dialog and writes the files. A test either stops half-way and
 * looks at the screen through shownRows(), or finishes and compares the files.
 */
#include "userdata/reconfigure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "pupil/archive_format.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;
using testing::kEnter;
using testing::readFileBytes;
using testing::TemporaryDirectory;

const std::string kKeyLine = "    SPAZIO : cambia     INVIO : conferma";

// The starting values of the Pupil fixture. The scripts count their spaces from these, above all
// on the sound screen with its three values, so a change here changes what the same keys lead to.
Settings newArchiveSettings() {
  return Settings{.colourMonitor = true,
                  .fullScreen = true,
                  .beepMode = BeepMode::wrongKeysOnly,
                  .musicAfterScores = false,
                  .scoreSignals = false,
                  .keyBlink = true};
}

// Holds no directory of its own. A test that lets the dialog finish must make a TemporaryDirectory
// first, because the archive is written under a relative name.
struct Pupil : HeadlessProgram {
  explicit Pupil(Variant variant = Variant::standard) : HeadlessProgram(variant) {
    console.setWidth(40);  // as the main menu leaves it
    state.pupil.pupilName = "Franca";
    state.pupil.archiveFileName = "Franca.rec";
    // The lesson is no setting, but it is written in the archive among them, so the expected bytes
    // need a known number.
    state.pupil.lessonNumber = 5;
    state.pupil.settings = newArchiveSettings();
  }

  // Runs until the program waits for a key the script does not hold; the screen it then
  // showed is the one to look at.
  void runUntilTheScriptEnds() {
    EXPECT_THROW(reconfigure(state), ScriptEnded);
  }

  // Rows 1..10 as UTF-8 without trailing blanks, as the pupil saw them at the last wait.
  std::vector<std::string> shownRows() const {
    // The vector counts from 0 and the screen rows from 1: shownRows()[6] is row 7, where the
    // value stands on five of the seven screens. On the key blinking screen it is on row 8.
    std::vector<std::string> rows;
    for (int row = 1; row <= 10; ++row) {
      std::string text = cp437::toUtf8(device.shown().rowText(row));
      text.erase(text.find_last_not_of(' ') + 1);
      rows.push_back(text);
    }
    return rows;
  }
};

// The archive as written: ten empty score rows, then the settings and the lesson; the
// sound is 1 on every key, 2 on wrong keys only, 0 off.
std::string archiveBytes(const Settings& s, int lesson) {
  int sound = s.beepMode == BeepMode::everyKey ? 1 : s.beepMode == BeepMode::wrongKeysOnly ? 2 : 0;
  std::string bytes = testing::emptyScoreRows(kScoreRows);
  // The order is that of the file, with the lesson third among the settings. The fixture's values
  // and lesson 5 give 2, 0, 5, 0, 1, 1, 1, which with the ten score rows makes 17 lines.
  for (int value : {sound, int(s.musicAfterScores), lesson, int(s.scoreSignals), int(s.keyBlink),
                    int(s.colourMonitor), int(s.fullScreen)})
    bytes += std::to_string(value) + "\r\n";
  return bytes;
}

std::string enters(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += kEnter;
  return keys;
}

TEST(Reconfigure, OpeningScreenNamesThePupilAndWaitsForEnterOrEsc) {
  TemporaryDirectory directory;
  Pupil p;
  // A letter, a space and a function key are ignored at the opening, so the script runs out on
  // that same screen.
  p.device.type("x ");
  p.device.press(scanKey(scan::kF1));
  p.runUntilTheScriptEnds();

  EXPECT_EQ(p.shownRows(), (std::vector<std::string>{
                               "", "", "", "Riconfigurazione del programma in",
                               "base alle preferenze di Franca", "",
                               "<INVIO> continua <ESC> o Z esci", "", "", ""}));
  const Cell& cell = p.device.shown().at(4, 1);
  EXPECT_EQ(cell.foreground, 7);
  EXPECT_EQ(cell.background, 0);
  EXPECT_EQ(p.device.shown().border, 7);
}

// Z leaves as Esc does: a screen reader's keyboard may take a bare Esc for itself.
TEST(Reconfigure, EscOrZAtTheOpeningLeavesSettingsAndFileUntouched) {
  for (std::string_view leave : {"\x1b", "z", "Z"}) {
    TemporaryDirectory directory;
    Pupil p;
    // This text is no valid archive, so a rewrite of any kind would show, even one with unchanged
    // settings.
    testing::writeFileBytes("Franca.rec", "left as it was\r\n");
    // The space and the x come first to show that they neither leave the opening nor change a
    // setting.
    p.device.type(" x" + std::string(leave));
    reconfigure(p.state);

    EXPECT_EQ(p.state.pupil.settings, newArchiveSettings()) << leave;
    EXPECT_EQ(readFileBytes("Franca.rec"), "left as it was\r\n") << leave;
  }
}

struct ScreenCase {
  int entersBefore;  // Enter on the opening screen and the screens before this one
  Settings settings;
  std::vector<std::string> rows;  // rows 4 onwards
};

TEST(Reconfigure, EachSettingScreenShowsItsQuestionAndTheValueAsItIs) {
  // Differs from newArchiveSettings in every field, so each two-valued screen is seen with both of
  // its values. The sound has a third value, which the separate off settings cover.
  Settings monochromeHalfSilent{.colourMonitor = false,
                                .fullScreen = false,
                                .beepMode = BeepMode::everyKey,
                                .musicAfterScores = true,
                                .scoreSignals = true,
                                .keyBlink = false};
  Settings off = newArchiveSettings();
  off.beepMode = BeepMode::off;
  const std::string ready = "Ora è predisposto per quello:";
  const std::vector<ScreenCase> cases{
      {1, newArchiveSettings(),
       {"Monitor a colori o monocromatico?", "", ready, "    a colori", "", kKeyLine}},
      {1, monochromeHalfSilent,
       {"Monitor a colori o monocromatico?", "", ready, "    monocromatico", "", kKeyLine}},
      {2, newArchiveSettings(),
       {"Schermo intero o mezzo schermo?", "", ready, "    intero", "", kKeyLine}},
      {2, monochromeHalfSilent,
       {"Schermo intero o mezzo schermo?", "", ready, "    mezzo", "", kKeyLine}},
      {3, newArchiveSettings(),
       {"Regola il segnale acustico", "durante gli esercizi sulle frasi", "",
        "    ora suona quando si sbaglia", "", kKeyLine}},
      {3, monochromeHalfSilent,
       {"Regola il segnale acustico", "durante gli esercizi sulle frasi", "",
        "    ora suona sempre", "", kKeyLine}},
      {3, off,
       {"Regola il segnale acustico", "durante gli esercizi sulle frasi", "",
        "    ora è disinserito", "", kKeyLine}},
      {4, newArchiveSettings(),
       {"Scegli se far suonare una musichetta", "dopo ogni punteggio significativo", "",
        "    ora non suona", "", kKeyLine}},
      {4, monochromeHalfSilent,
       {"Scegli se far suonare una musichetta", "dopo ogni punteggio significativo", "",
        "    ora suona", "", kKeyLine}},
      {5, newArchiveSettings(),
       {"Scegli se far sentire i punteggi", "con dei segnali sonori", "",
        "    ora non si sentono", "", kKeyLine}},
      {5, monochromeHalfSilent,
       {"Scegli se far sentire i punteggi", "con dei segnali sonori", "", "    ora si sentono",
        "", kKeyLine}},
      {6, newArchiveSettings(),
       {"Scegli se attivare o disattivare", "il lampeggio dei tasti",
        "durante gli esercizi sulle frasi", "", "    ora è attivato", "", kKeyLine}},
      {6, monochromeHalfSilent,
       {"Scegli se attivare o disattivare", "il lampeggio dei tasti",
        "durante gli esercizi sulle frasi", "", "    ora è disattivato", "", kKeyLine}},
  };
  for (const ScreenCase& c : cases) {
    TemporaryDirectory directory;
    Pupil p;
    p.state.pupil.settings = c.settings;
    p.device.type(enters(c.entersBefore));
    p.runUntilTheScriptEnds();

    // Rows 1 to 3 are blank on these screens. A case lists six or seven rows from row 4 on, and
    // the resize fills up with empty strings to the ten that shownRows() returns.
    std::vector<std::string> expected{"", "", ""};
    expected.insert(expected.end(), c.rows.begin(), c.rows.end());
    expected.resize(10);
    EXPECT_EQ(p.shownRows(), expected) << "screen " << c.entersBefore;
    // Passing through the screens with Enter must leave the settings as they were.
    EXPECT_EQ(p.state.pupil.settings, c.settings);
  }
}

TEST(Reconfigure, SpaceRunsTheSoundFromWrongKeysThroughOffAndEveryKeyBack) {
  std::vector<std::string> valueLines;
  std::vector<BeepMode> values;
  // The sound screen after one, two and three spaces: the value and the redrawn line.
  for (int spaces = 1; spaces <= 3; ++spaces) {
    // Each round starts from the fixture's wrong keys only, so one, two and three spaces give the
    // three steps of the cycle, the last one back at the start. No directory is needed, as the
    // script ends before anything is written.
    Pupil run;
    run.device.type(enters(3) + std::string(spaces, ' '));
    run.runUntilTheScriptEnds();
    // SPACE changes the setting at once: the script stops before the Enter, and the new value is
    // already in the state.
    values.push_back(run.state.pupil.settings.beepMode);
    valueLines.push_back(run.shownRows()[6]);
  }
  EXPECT_EQ(values, (std::vector<BeepMode>{BeepMode::off, BeepMode::everyKey, BeepMode::wrongKeysOnly}));
  EXPECT_EQ(valueLines, (std::vector<std::string>{"    ora è disinserito", "    ora suona sempre",
                                                  "    ora suona quando si sbaglia"}));
}

// An archive edited by hand may hold numbers no screen writes: each screen shows what the
// number means to the exercise, SPACE goes on from there, and the archive gets the number
// of the value chosen.
TEST(Reconfigure, AHandEditedArchiveShowsWhatItsNumbersMeanAndIsWrittenBackClean) {
  // Sound 1.5, tune 7, signals 32767, blinking 3: wrong keys only, then three offs.
  std::string edited = testing::emptyScoreRows(kScoreRows) + "1.5\r\n7\r\n5\r\n32767\r\n3\r\n1\r\n1\r\n";
  // The seven numbers after the score rows are sound, tune, lesson, signals, blinking, monitor and
  // screen. The reading must take them without a fault; odd values are given a meaning and not
  // refused.
  ArchiveReading reading = decodeArchive(edited, PupilRecord{});
  ASSERT_FALSE(reading.fault);
  struct Case {
    int screen;
    std::string valueLine;
  };
  const Case cases[] = {{3, "    ora suona quando si sbaglia"},
                        {4, "    ora non suona"},
                        {5, "    ora non si sentono"},
                        {6, "    ora è disattivato"}};
  for (const Case& c : cases) {
    Pupil p;
    // The settings alone are copied over. Name, file and lesson stay those of the fixture.
    p.state.pupil.settings = reading.pupil.settings;
    p.device.type(enters(c.screen));
    p.runUntilTheScriptEnds();
    int valueRow = c.screen == 6 ? 7 : 6;  // 0-based: row 8 on screen 6, 7 on the others
    EXPECT_EQ(p.shownRows()[valueRow], c.valueLine) << "screen " << c.screen;
  }
  TemporaryDirectory directory;
  Pupil written;
  written.state.pupil.settings = reading.pupil.settings;
  // Three Enters reach the sound screen, the space turns wrong keys only into off, and five more
  // Enters finish the dialog.
  written.device.type(enters(3) + " \r\r\r\r\r");  // the sound moved on by one: off
  reconfigure(written.state);
  // Tune 7, signals 32767 and blinking 3 come back as 0 although their screens were passed with
  // Enter alone: the file gets the meaning and not the number it held.
  EXPECT_EQ(readFileBytes("Franca.rec"), testing::emptyScoreRows(kScoreRows) +
                                             "0\r\n0\r\n5\r\n0\r\n0\r\n1\r\n1\r\n");
}

TEST(Reconfigure, TwoSpacesOnATwoValuedScreenBringTheValueBack) {
  TemporaryDirectory directory;
  Pupil p;
  // Opening; then on every screen two spaces (three on the sound screen) and Enter.
  p.device.type(kEnter + "  \r  \r   \r  \r  \r  \r  \r");
  reconfigure(p.state);

  EXPECT_EQ(p.state.pupil.settings, newArchiveSettings());
  EXPECT_EQ(readFileBytes("Franca.rec"), archiveBytes(newArchiveSettings(), 5));
}

TEST(Reconfigure, EverySettingChangedIsWrittenToTheArchive) {
  TemporaryDirectory directory;
  Pupil p;
  // Two spaces on the sound screen go from wrong keys only through off to every key. The seventh
  // screen gets Enter alone, because turning the DSA mode on would switch the sound off and spoil
  // the expected value.
  p.device.type(kEnter + " \r \r  \r \r \r \r\r");
  reconfigure(p.state);

  Settings expected{.colourMonitor = false,
                    .fullScreen = false,
                    .beepMode = BeepMode::everyKey,
                    .musicAfterScores = true,
                    .scoreSignals = true,
                    .keyBlink = false};
  EXPECT_EQ(p.state.pupil.settings, expected);
  EXPECT_EQ(readFileBytes("Franca.rec"), archiveBytes(expected, 5));
}

TEST(Reconfigure, ClosingScreenIsInTheColourJustChosen) {
  TemporaryDirectory directory;
  Pupil p;
  // The space falls on the first setting screen and changes the monitor to monochrome; the seven
  // Enters confirm it and pass the other six screens.
  p.device.type(kEnter + " " + enters(7));
  reconfigure(p.state);

  EXPECT_EQ(p.line(1), "");
  EXPECT_EQ(p.line(2), "   Aspetta...");
  // Column 4 is the first letter after three blanks. The opening screen on a colour monitor is 7
  // on 0 with border 7; after the change to monochrome the closing one is 0 on 7 with border 1.
  EXPECT_EQ(p.cell(2, 4).foreground, 0);
  EXPECT_EQ(p.cell(2, 4).background, 7);
  EXPECT_EQ(p.screen().border, 1);
  EXPECT_EQ(p.console.width(), 40);
  EXPECT_TRUE(std::filesystem::exists("Franca.rec"));
}

TEST(Reconfigure, EnterOnEveryScreenRewritesTheArchiveUnchanged) {
  TemporaryDirectory directory;
  Pupil p;
  testing::writeFileBytes("Franca.rec", "old\r\n");
  // Esc, other letters, function and cursor keys after the opening only redraw.
  p.device.type(kEnter + "\x1b" + "x");
  p.device.press(scanKey(scan::kUp));
  p.device.type(enters(2));
  p.device.press(scanKey(scan::kF12));
  p.device.type(enters(5));
  reconfigure(p.state);

  EXPECT_EQ(p.state.pupil.settings, newArchiveSettings());
  EXPECT_EQ(readFileBytes("Franca.rec"), archiveBytes(newArchiveSettings(), 5));
  // With 1 + 2 + 5 = 8 Enters in the script, an empty script shows that the dialog asked for
  // exactly that many and took no ignored key as an answer.
  EXPECT_TRUE(p.device.scriptEmpty());
}

}  // namespace
}  // namespace quarvento

namespace quarvento {
namespace {

TEST(Reconfigure, TheSeventhScreenTurnsTheDsaModeOnBesideTheArchiveAndTheErrorToneOff) {
  TemporaryDirectory directory;
  Pupil p;
  // Seven Enters pass the opening and six setting screens, so the script runs out with the DSA
  // screen waiting.
  p.device.type(enters(7));
  p.runUntilTheScriptEnds();
  EXPECT_EQ(p.shownRows()[3], "Modalità DSA: senza cronometro, con la");
  EXPECT_EQ(p.shownRows()[6], "    ora è disattivata");

  Pupil on;
  // The space turns the mode on and the Enter, the eighth, ends the dialog and writes both files.
  on.device.type(enters(7) + " \r");
  reconfigure(on.state);
  EXPECT_TRUE(on.state.session.dsa);
  // The mode has a file of its own beside the archive, whose form stays the same for it.
  EXPECT_EQ(readFileBytes("Franca.dsa"), "DSA;1\r\n");
  // The sound screen was passed with wrong keys only; turning the mode on afterwards still sets
  // the sound to off, in the state and as the first number of the archive.
  Settings quiet = newArchiveSettings();
  quiet.beepMode = BeepMode::off;
  EXPECT_EQ(readFileBytes("Franca.rec"), archiveBytes(quiet, 5)) << "17 lines, the tone off";

  // Turned off again: the file says so, the settings chosen stay.
  Pupil off;
  // The mode is set by hand and not read from the Franca.dsa written above. The fixture's sound is
  // wrong keys only, and turning the mode off must not touch it.
  off.state.session.dsa = true;
  off.device.type(enters(7) + " \r");
  reconfigure(off.state);
  EXPECT_FALSE(off.state.session.dsa);
  EXPECT_EQ(readFileBytes("Franca.dsa"), "DSA;0\r\n");
  EXPECT_EQ(readFileBytes("Franca.rec"), archiveBytes(newArchiveSettings(), 5));
}

// The browser's page also offers the background of the phrase rows; turned off, the mode
// keeps the background chosen, here and in the terminal.
TEST(Reconfigure, TheBrowsersSeventhScreenChoosesTheBackgroundOfThePhraseRows) {
  TemporaryDirectory directory;
  // One dialog run: the edition, variant and mode it starts with, the spaces typed on the seventh
  // screen, the value line before any space, and the bytes of Franca.dsa at the end.
  struct Case {
    Edition edition;
    Variant variant;
    bool on;
    DsaBackground background;
    std::string spaces;
    const char* shownFirst;
    std::string file;
  };
  // In the browser's standard variant SPACE goes from off to on with cream, to on with pale blue,
  // and back to off. From off, two spaces give pale blue; from pale blue, one gives off and two
  // give cream. Cream is written without a SFONDO line. The terminal edition and the speech
  // variant know just on and off, and their screen does not name the background, but a pale blue
  // already chosen is still written.
  for (const Case& c : {
           Case{Edition::browser, Variant::standard, false, DsaBackground::cream, " ", "    ora è disattivata", "DSA;1\r\n"},
           Case{Edition::browser, Variant::standard, false, DsaBackground::cream, "  ", "    ora è disattivata",
                "DSA;1\r\nSFONDO;azzurro\r\n"},
           Case{Edition::browser, Variant::standard, true, DsaBackground::paleBlue, " ", "    attivata, sfondo azzurro",
                "DSA;0\r\nSFONDO;azzurro\r\n"},
           Case{Edition::browser, Variant::standard, true, DsaBackground::paleBlue, "  ", "    attivata, sfondo azzurro",
                "DSA;1\r\n"},
           Case{Edition::terminal, Variant::standard, true, DsaBackground::paleBlue, " ", "    ora è attivata",
                "DSA;0\r\nSFONDO;azzurro\r\n"},
           Case{Edition::browser, Variant::speech, true, DsaBackground::paleBlue, " ", "    ora è attivata",
                "DSA;0\r\nSFONDO;azzurro\r\n"},
       }) {
    // Each case runs twice from the same start: this program stops at the seventh screen to show
    // the value line, the next one types the spaces and finishes.
    Pupil shown(c.variant);
    shown.state.session.edition = c.edition;
    shown.state.session.dsa = c.on;
    shown.state.session.dsaBackground = c.background;
    shown.device.type(enters(7));
    shown.runUntilTheScriptEnds();
    EXPECT_EQ(shown.shownRows()[6], c.shownFirst) << c.file;

    Pupil chosen(c.variant);
    // Edition and mode belong to the session and must be set before reconfigure runs, as the
    // seventh screen depends on them.
    chosen.state.session.edition = c.edition;
    chosen.state.session.dsa = c.on;
    chosen.state.session.dsaBackground = c.background;
    chosen.device.type(enters(7) + c.spaces + "\r");
    reconfigure(chosen.state);
    // Each round overwrites the Franca.dsa of the round before, in the same directory, so a SFONDO
    // line left over from an earlier case would show as a difference.
    EXPECT_EQ(readFileBytes("Franca.dsa"), c.file) << c.shownFirst << " + " << c.spaces.size();
  }
}

}  // namespace
}  // namespace quarvento
