// The teacher's register in a page (registro.html): the page puts the class's archives and
// histories into a folder of the module's memory, and the same code as quarvento --registro
// reads them there and gives back the table, the sheet and the printable page. It only reads.

#include <emscripten.h>

#include <exception>
#include <string>

#include "console/local_clock.h"
#include "pupil/class_goal.h"
#include "register/class_register.h"
#include "register/register_page.h"
#include "register/register_table.h"

namespace {

// clang-format off
// The sheet goes as bytes: a decoder would drop its byte-order mark, which Calc needs.
EM_JS(void, jsRegisterBuilt, (const char* text, const char* sheet, int sheetLength, const char* page), {
  Quarvento.registro.built(UTF8ToString(text), HEAPU8.slice(sheet, sheet + sheetLength), UTF8ToString(page));
});

EM_JS(void, jsRegisterFailed, (const char* reason), {
  Quarvento.registro.failed(UTF8ToString(reason));
});
// clang-format on

}  // namespace

// folder: where the page put the files; shownName: the class folder as the teacher knows it.
extern "C" EMSCRIPTEN_KEEPALIVE void quarvento_build_register(const char* folder, const char* shownName) {
  using namespace quarvento;
  try {
    std::string date = localDateDayFirst();
    // Seen from today, as the terminal's register: "fermo da 20 giorni" counts to today.
    ClassRegister classRegister = buildClassRegister(folder, RegisterPeriod{.to = dayNumber(date)});
    std::string sheet = registerCsv(classRegister);
    jsRegisterBuilt(registerText(classRegister, shownName).c_str(), sheet.data(), static_cast<int>(sheet.size()),
                    registerPage(classRegister, shownName, date).c_str());
  } catch (const std::exception& failure) {
    jsRegisterFailed(failure.what());
  }
}
