/*
 * Loads two message catalogues, Qt's and the program's own, into the running application; one that
 * fails to load is dropped without a message.
 */
#include "platform/qt/startup/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lumiwand::qt {
namespace {

// Seen from the program's folder (cmake/Install.cmake).
constexpr const char* kTranslationsBesideBinary = LUMIWAND_TRANSLATIONS_BESIDE_BINARY;
constexpr const char* kOwnCatalogue = "lumiwand";
constexpr const char* kQtCatalogue = "qtbase";
constexpr const char* kLanguageSeparator = "_";

void install(const QString& catalogue, const QString& folder) {
  // The application object is the parent, so an installed translator is destroyed along with it.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale::system(), catalogue, kLanguageSeparator, folder)) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace

void installTranslations() {
  if (QCoreApplication::instance() == nullptr) return;
  // Qt searches the translator installed last first, so for a text in both catalogues the
  // program's own wins.
  install(kQtCatalogue, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  const QDir binary(QCoreApplication::applicationDirPath());
  install(kOwnCatalogue, QDir::cleanPath(binary.filePath(kTranslationsBesideBinary)));
}

}  // namespace lumiwand::qt
