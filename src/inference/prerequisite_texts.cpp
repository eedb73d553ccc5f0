/*
 * Builds the caption and body of each message box the prerequisites check shows, in English or
 * Russian. Each body is joined by Paragraphs from fixed sentences, the shared vendor link lines
 * and, for the OpenGL case, the library name and a package page. The caption carries the error
 * code in decimal. IsRussianLocale picks the language from a locale name, and callers pass its
 * result as `russian`.
 */
#include "inference/prerequisite_texts.h"

#include <initializer_list>

namespace tarsel {

namespace {

// Paragraphs are separated by an empty line.
std::string Paragraphs(std::initializer_list<std::string> paragraphs) {
  // A blank line goes only between paragraphs, so {"a", "b"} gives "a\n\nb" and an empty list
  // gives an empty string. An empty first paragraph leaves `text` empty, so the paragraph after it
  // gets no separator.
  std::string text;
  for (const std::string& paragraph : paragraphs) {
    if (!text.empty()) text += "\n\n";
    text += paragraph;
  }
  return text;
}

// The three lines are joined by single line breaks, so Paragraphs keeps them as one paragraph of
// the help text, and both languages use the same lines.
const char kVendorLines[] =
    "NVIDIA: https://www.nvidia.com/Download/index.aspx\n"
    "AMD: https://www.amd.com/en/support\n"
    "Intel: https://www.intel.com/content/www/us/en/download-center/home.html";

// The same page is spliced into both language versions of the OpenGL message.
const char kGlPackagePage[] = "https://packages.debian.org/bookworm/libgl1";

// The body of the OpenCL message says why the driver is needed, then gives the steps: find the
// graphics card maker, download, install and restart.
std::string OpenClHelpEnglish() {
  return Paragraphs({
      "Lumevo plugins require OpenCL drivers to run. Without OpenCL drivers, the plugins won't be able to process "
      "images.",
      "To get the OpenCL driver on your Linux computer, you'll need to follow these steps:",
      "- Determine your graphics card manufacturer: you need to know which company manufactured your graphics card "
      "because different manufacturers provide different OpenCL drivers. You can usually find this information by "
      "running lspci in a terminal and looking under the \"VGA compatible controller\" section. You can also try "
      "searching online for your computer model or graphics card to find out the manufacturer. ",
      "- Download the appropriate OpenCL driver: once you know your graphics card manufacturer, you can visit their "
      "website to download the appropriate OpenCL driver for your system. Here are some links to popular "
      "manufacturers' websites:",
      kVendorLines,
      "- Install the OpenCL driver: once you've downloaded the driver, run the installer and follow the on-screen "
      "instructions to install the OpenCL driver on your computer.",
      "- Restart your computer: after the installation is complete, please restart your computer to ensure that the "
      "OpenCL driver is properly installed and functioning.",
      "Once the OpenCL driver is correctly installed, you can use the Lumevo plugins to process images.",
  });
}

// The same steps as the English body, in Russian, with the same vendor lines in the middle.
std::string OpenClHelpRussian() {
  return Paragraphs({
      "Плагинам Lumevo необходимы драйверы OpenCL. Без драйверов OpenCL плагины не смогут обрабатывать изображения.",
      "Чтобы установить драйвер OpenCL на Вашем компьютере с Linux, Вам необходимо выполнить следующие шаги:",
      "- Определите производителя видеокарты: Вам нужно знать, какая компания произвела Вашу видеокарту, потому что "
      "разные производители предоставляют разные драйверы OpenCL. Вы можете найти эту информацию, выполнив в "
      "терминале команду lspci и заглянув в раздел «VGA compatible controller». Вы также можете попробовать "
      "поискать в Интернете модель Вашего компьютера или видеокарты, чтобы узнать производителя.",
      "- Загрузите соответствующий драйвер OpenCL: когда Вы узнаете производителя Вашей видеокарты, Вы можете "
      "загрузить соответствующий драйвер OpenCL для Вашей системы с веб-сайта производителя. Вот ссылки на веб-сайты "
      "популярных производителей:",
      kVendorLines,
      "\u2013 Установите драйвер OpenCL: после загрузки драйвера запустите программу установки и следуйте инструкциям "
      "на экране, чтобы установить драйвер OpenCL на Ваш компьютер.",
      "\u2013 Перезагрузите компьютер: после завершения установки перезагрузите компьютер, чтобы убедиться, что "
      "драйвер OpenCL правильно установлен и работает.",
      "Когда драйвер OpenCL успешно установится, вы cможете использовать плагины Lumevo для обработки изображений.",
  });
}

}  // namespace

bool IsRussianLocale(const std::string& localeName) {
  // The language is the text before the first "-", "_", "." or "@". "ru_RU.UTF-8" cuts to "ru" and
  // matches. "russian" has no separator, so it stays whole and does not match. An empty name gives
  // an empty string and false.
  return localeName.substr(0, localeName.find_first_of("-_.@")) == "ru";
}

PrerequisiteMessage OpenClMissingMessage(int code, bool russian) {
  // The code appears in decimal, so code 2 gives the caption "Error 2: The OpenCL driver is
  // missing!".
  const std::string number = std::to_string(code);
  if (russian) return {"Ошибка " + number + ": Отсутствие OpenCL драйверов!", OpenClHelpRussian()};
  return {"Error " + number + ": The OpenCL driver is missing!", OpenClHelpEnglish()};
}

PrerequisiteMessage GlLibraryMissingMessage(const std::string& libraryName, int code, bool russian) {
  const std::string number = std::to_string(code);
  if (russian) {
    // The library name appears in both the caption and the first paragraph, so a call with
    // "libGL.so.1" names that file twice.
    return {"Ошибка " + number + ": отсутствует " + libraryName + "!",
            Paragraphs({
                "Библиотека " + libraryName + " отсутствует на Вашем компьютере.",
                "Чтобы решить эту проблему, попробуйте переустановить OpenGL. Установите библиотеку OpenGL (пакет "
                "libgl1) менеджером пакетов Вашего дистрибутива (" +
                    std::string(kGlPackagePage) + ") и следуйте инструкциям на экране.",
                "После установки попробуйте запустить плагин еще раз.",
            })};
  }
  return {"Error " + number + ": " + libraryName + " is missing!",
          Paragraphs({
              "The library " + libraryName + " is missing from your computer.",
              "To resolve this issue, try reinstalling OpenGL. Install the latest version of the OpenGL library (the "
              "package libgl1) with your distribution's package manager (" +
                  std::string(kGlPackagePage) + "), then follow the instructions.",
              "After installation try to run the plugin again.",
          })};
}

}  // namespace tarsel
