// kerrow-control: the panel on the system's NI-488.2 compatible GPIB driver.
// Its command line only asks for --help or --version (the toolkit's options
// are the toolkit's).

#include <QCoreApplication>
#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/run_panel.h"
#include "link/system/no_driver_advice.h"
#include "link/system/system_driver.h"
#include "ui/images/import_png_reader.h"
#include "ui/window/no_driver_words.h"

namespace {

constexpr kerrow::app::ProgramDescription kProgram{
    "kerrow-control",
    "The operator's panel for a Kerrow four-axis stepping-motor stage controller\n"
    "on a GPIB (IEEE 488) bus, one axis at a time.\n"
    "\n"
#ifdef _WIN32
    "It runs on the system's NI-488.2 compatible GPIB driver, which it loads at\n"
    "start by its standard name: ni4882.dll, else gpib-32.dll. It opens the\n"
    "controller at board 0, address 7. When neither loads, the window shows\n"
    "\"GPIB接続エラー\", a message says where a driver comes from, and one line on\n"
    "standard error names the files tried. When the driver cannot open the\n"
    "board and can tell why, a message and a line on standard error say so.\n"
    "\n"
    "No hardware: kerrow-control-sim is the same panel with a simulated\n"
    "controller built in."
#else
    "It runs on the system's NI-488.2 compatible GPIB driver, which it loads at\n"
    "start by its standard name: libgpib.so.0 (linux-gpib), else libni4882.so or\n"
    "libgpibapi.so (NI-488.2). It opens the controller at board 0, address 7.\n"
    "When no library loads, the window shows \"GPIB接続エラー\", a message says\n"
    "where a driver comes from, and one line on standard error names the files\n"
    "tried. When the library cannot open the board and can tell why (no\n"
    "/dev/gpibN, no access to it, no gpib.conf), a message and a line on\n"
    "standard error say so.\n"
    "\n"
    "No hardware: kerrow-control-sim is the same panel with a simulated\n"
    "controller built in; kerrow-control-on-sim runs kerrow-control itself on\n"
    "the simulator's drop-in libgpib.so.0."
#endif
};

// What --help and --version say when kerrow-control-on-sim started this
// program: the launcher's name and what it does.
constexpr kerrow::app::ProgramDescription kOnSimProgram{
    "kerrow-control-on-sim",
    "The operator's panel for a Kerrow four-axis stepping-motor stage controller\n"
    "on a GPIB (IEEE 488) bus, one axis at a time.\n"
    "\n"
#ifdef _WIN32
    "It runs kerrow-control.exe itself, with its driver loader, on the simulated\n"
    "controller's drop-in ni4882.dll in the folder \"simulator\": no GPIB board\n"
    "needed. The simulated controller sits at board 0, address 7; the title bar\n"
    "says \"（シミュレータ）\".\n"
#else
    "It runs kerrow-control itself, with its driver loader, on the simulated\n"
    "controller's drop-in libgpib.so.0, for this one run: no GPIB board needed.\n"
    "The simulated controller sits at board 0, address 7; the title bar says\n"
    "\"（シミュレータ）\".\n"
#endif
    "\n"
    "kerrow-control is the same panel on the system's GPIB driver;\n"
    "kerrow-control-sim has the simulated controller built in."};

// The launcher's mark on this process, or nothing.
const kerrow::app::ProgramDescription& ThisProgram() {
  const char* mark = std::getenv(KERROW_ON_SIM_VARIABLE);
  return mark != nullptr && std::string(mark) == "1" ? kOnSimProgram : kProgram;
}

// Always a driver: without a usable library every call fails, the window
// says so in its status box, and a message at start tells what to do, in
// words that fit where this program was installed.
kerrow::app::PanelDriver MakeDriver() {
  const std::filesystem::path executable = std::filesystem::u8path(
      QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString());
  const kerrow::link::NoDriverFindings findings = kerrow::link::FindingsForProgramAt(executable);
  kerrow::link::SystemDriver found =
      kerrow::link::FindSystemDriver(std::cerr, kerrow::link::EnglishAdvice(findings));
  return {std::move(found.driver),
          found.libraryLoaded ? std::string() : kerrow::ui::NoDriverWords(findings)};
}

}  // namespace

int main(int argc, char* argv[]) {
  return kerrow::app::RunPanel(argc, argv, ThisProgram(), MakeDriver,
                               kerrow::guardian::Reach::SystemDriver);
}
