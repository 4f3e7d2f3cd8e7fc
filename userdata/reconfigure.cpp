#include "userdata/reconfigure.h"

#include <array>
#include <span>
#include <string_view>
#include <variant>

#include "console/colours.h"
#include "pupil/dsa_mode.h"
#include "userdata/dsa_mode_file.h"
#include "userdata/user_archive.h"

namespace quarvento {

using namespace colour;

namespace {

constexpr char kSpace = ' ';
constexpr std::string_view kKeyLine = "    SPAZIO : cambia     INVIO : conferma";

using SettingField = std::variant<bool Settings::*, BeepMode Settings::*>;

struct ValueLine {
  std::variant<bool, BeepMode> value;
  std::string_view text;
};

struct SettingScreen {
  SettingField field;
  bool setsColours = false;  // white on black first; the later screens keep the colours
  std::array<std::string_view, 4> heading{};
  int headingLines = 0;
  std::array<ValueLine, 3> valueLines{};  // in the order SPACE goes through them
  int valueCount = 0;
};

// Text is code page 437: \x8a is è.
constexpr std::array<SettingScreen, 6> kSettingScreens{{
    {.field = &Settings::colourMonitor,
     .setsColours = true,
     .heading = {"Monitor a colori o monocromatico?", "", "Ora \x8a predisposto per quello:"},
     .headingLines = 3,
     .valueLines = {{{true, "    a colori       "}, {false, "    monocromatico   "}}},
     .valueCount = 2},
    {.field = &Settings::fullScreen,
     .setsColours = true,
     .heading = {"Schermo intero o mezzo schermo?", "", "Ora \x8a predisposto per quello:"},
     .headingLines = 3,
     .valueLines = {{{true, "    intero          "}, {false, "    mezzo           "}}},
     .valueCount = 2},
    {.field = &Settings::beepMode,
     .setsColours = true,
     .heading = {"Regola il segnale acustico", "durante gli esercizi sulle frasi", ""},
     .headingLines = 3,
     .valueLines = {{{BeepMode::everyKey, "    ora suona sempre"},
                     {BeepMode::wrongKeysOnly, "    ora suona quando si sbaglia"},
                     {BeepMode::off, "    ora \x8a disinserito"}}},
     .valueCount = 3},
    {.field = &Settings::musicAfterScores,
     .heading = {"Scegli se far suonare una musichetta", "dopo ogni punteggio significativo", ""},
     .headingLines = 3,
     .valueLines = {{{true, "    ora suona"}, {false, "    ora non suona"}}},
     .valueCount = 2},
    {.field = &Settings::scoreSignals,
     .heading = {"Scegli se far sentire i punteggi", "con dei segnali sonori", ""},
     .headingLines = 3,
     .valueLines = {{{true, "    ora si sentono"}, {false, "    ora non si sentono"}}},
     .valueCount = 2},
    {.field = &Settings::keyBlink,
     .heading = {"Scegli se attivare o disattivare", "il lampeggio dei tasti",
                 "durante gli esercizi sulle frasi", ""},
     .headingLines = 4,
     .valueLines = {{{true, "    ora \x8a attivato"}, {false, "    ora \x8a disattivato"}}},
     .valueCount = 2},
}};

// The line of the setting's value now; every value a setting can hold has one.
int currentLine(const SettingScreen& screen, const Settings& settings) {
  return std::visit(
      [&](auto member) {
        using Value = std::remove_cvref_t<decltype(settings.*member)>;
        int line = 0;
        while (line + 1 < screen.valueCount &&
               std::get<Value>(screen.valueLines[line].value) != settings.*member)
          ++line;
        return line;
      },
      screen.field);
}

void changeSetting(const SettingScreen& screen, Settings& settings) {
  const ValueLine& next = screen.valueLines[(currentLine(screen, settings) + 1) % screen.valueCount];
  std::visit(
      [&](auto member) {
        using Value = std::remove_cvref_t<decltype(settings.*member)>;
        settings.*member = std::get<Value>(next.value);
      },
      screen.field);
}

void drawScreen(Console& console, const SettingScreen& screen, std::string_view valueLine) {
  if (screen.setsColours) console.setColour(kWhite, kBlack, kWhite);
  console.clearScreen();
  console.locate(4, 1);
  for (int i = 0; i < screen.headingLines; ++i) console.printLine(screen.heading[i]);
  console.printLine(valueLine);
  console.printLine();
  console.printLine(kKeyLine);
}

void drawSettingScreen(Console& console, const SettingScreen& screen, const Settings& settings) {
  drawScreen(console, screen, screen.valueLines[currentLine(screen, settings)].text);
}

// The seventh page: the mode is kept beside the archive, not among its settings.
// \x85 is à.
const SettingScreen kDsaScreen{.field = &Settings::keyBlink,  // unused: the page sets no setting
                               .heading = {"Modalit\x85 DSA: senza cronometro, con la",
                                           "voce e la parola da scrivere segnata", ""},
                               .headingLines = 3};

struct DsaChoice {
  bool on = false;
  DsaBackground background = DsaBackground::cream;  // of the browser's phrase rows
  std::string_view line;
};

constexpr std::array<DsaChoice, 2> kDsaChoices{{
    {.on = true, .line = "    ora \x8a attivata"},
    {.on = false, .line = "    ora \x8a disattivata"},
}};
// The browser shows the phrase rows on a background of the pupil's choice.
constexpr std::array<DsaChoice, 3> kBrowserDsaChoices{{
    {.on = true, .line = "    attivata, sfondo crema"},
    {.on = true, .background = DsaBackground::paleBlue, .line = "    attivata, sfondo azzurro"},
    {.on = false, .line = "    ora \x8a disattivata"},
}};

// Answers the pupil's choice; where the page offers no background, or the mode is turned
// off, the background chosen before stays for the next time.
DsaChoice runDsaScreen(Console& console, bool withBackgrounds, DsaChoice now) {
  std::span<const DsaChoice> choices = withBackgrounds ? std::span<const DsaChoice>(kBrowserDsaChoices)
                                                       : std::span<const DsaChoice>(kDsaChoices);
  auto isNow = [&](const DsaChoice& choice) {
    return choice.on == now.on && (!withBackgrounds || !now.on || choice.background == now.background);
  };
  std::size_t at = 0;
  while (at + 1 < choices.size() && !isNow(choices[at])) ++at;
  for (;;) {
    drawScreen(console, kDsaScreen, choices[at].line);
    if (console.awaitChoice({kEnter, kSpace}) == kEnter) {
      DsaChoice chosen = choices[at];
      if (!withBackgrounds || !chosen.on) chosen.background = now.background;
      return chosen;
    }
    at = (at + 1) % choices.size();
  }
}

// Answers whether the pupil goes on (Enter) rather than leaving (Esc, or Z where a screen
// reader takes Esc for itself).
bool confirmOpening(const ProgramState& state) {
  Console& console = state.session.console;
  console.setColour(kWhite, kBlack, kWhite);
  console.clearScreen();
  console.locate(4, 1);
  console.printLine("Riconfigurazione del programma in");
  console.print("base alle preferenze di ");
  console.printLine(state.pupil.pupilName);
  console.printLine();
  console.printLine("<INVIO> continua <ESC> o Z esci");
  return console.awaitChoice({kEnter, kEscape, 'Z'}) == kEnter;
}

void runSettingScreen(Console& console, const SettingScreen& screen, Settings& settings) {
  for (;;) {
    drawSettingScreen(console, screen, settings);
    if (console.awaitChoice({kEnter, kSpace}) == kEnter) return;
    changeSetting(screen, settings);
  }
}

}  // namespace

void reconfigure(ProgramState& state) {
  if (!confirmOpening(state)) return;
  for (const SettingScreen& screen : kSettingScreens)
    runSettingScreen(state.session.console, screen, state.pupil.settings);
  // The browser's standard page lays the phrase rows out on a background; the speech page
  // and the terminal show none.
  bool withBackgrounds = state.session.inBrowser() && !state.session.speech();
  DsaChoice dsaChosen = runDsaScreen(state.session.console, withBackgrounds,
                                     {.on = state.session.dsa, .background = state.session.dsaBackground, .line = {}});

  Console& console = state.session.console;
  console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
  console.clearScreen();
  console.printLine();
  console.printLine("   Aspetta...");
  if (dsaChosen.on != state.session.dsa || dsaChosen.background != state.session.dsaBackground)
    setDsaMode(state, dsaChosen.on, dsaChosen.background);
  writeUserArchive(state.session.console.storage(), state.pupil);
}

}  // namespace quarvento
