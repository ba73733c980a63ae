#include "platform/qt/PropertyListReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QXmlStreamReader>

namespace lumiwand::qt {
namespace {

constexpr std::string_view kBinaryListMagic = "bplist";
// Internal entities stay legal (they are plain XML), but their expansion is kept far below
// anything that could blow up memory from a 64 KiB body.
constexpr int kEntityExpansionLimit = 4096;

// Walks the XML once, mapping elements onto PlistValue. Every method answers false (or
// nullopt) on the first thing it does not accept; nothing is guessed or repaired.
class Reader {
 public:
  explicit Reader(const QByteArray& xml) : xml_(xml) {
    xml_.setEntityExpansionLimit(kEntityExpansionLimit);
  }

  std::optional<PlistValue> readDocument() {
    if (!nextStartElement() || xml_.name() != u"plist") return std::nullopt;
    if (!nextStartElement()) return std::nullopt;
    auto root = readValue(0);
    if (!root || root->asDict() == nullptr) return std::nullopt;
    // Only </plist> and the end of the document may follow the root.
    if (!nextMeaningfulToken() || xml_.tokenType() != QXmlStreamReader::EndElement) {
      return std::nullopt;
    }
    if (!nextMeaningfulToken() || xml_.tokenType() != QXmlStreamReader::EndDocument) {
      return std::nullopt;
    }
    return root;
  }

 private:
  // Advances past whitespace, comments and processing instructions. A DOCTYPE is accepted as
  // long as it declares no entity that lives outside the document.
  bool nextMeaningfulToken() {
    while (!xml_.atEnd()) {
      switch (xml_.readNext()) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
          continue;
        case QXmlStreamReader::Characters:
          if (xml_.isWhitespace()) continue;
          return true;
        case QXmlStreamReader::DTD:
          if (declaresExternalEntity()) return false;
          continue;
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::Invalid:
          return false;
        default:
          return true;
      }
    }
    return false;
  }

  bool declaresExternalEntity() const {
    for (const auto& entity : xml_.entityDeclarations()) {
      if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty()) return true;
    }
    return false;
  }

  bool nextStartElement() {
    return nextMeaningfulToken() && xml_.tokenType() == QXmlStreamReader::StartElement;
  }

  // The text content of the current element, up to its end tag; nullopt if it holds elements.
  std::optional<QString> readText() {
    QString text;
    while (!xml_.atEnd()) {
      switch (xml_.readNext()) {
        case QXmlStreamReader::Characters:
          text += xml_.text();
          continue;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
          continue;
        case QXmlStreamReader::EndElement:
          return text;
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // The current token is the start tag of a value.
  std::optional<PlistValue> readValue(int depth) {
    const auto name = xml_.name().toString();
    if (name == u"dict") return readDict(depth + 1);
    if (name == u"array") return readArray(depth + 1);
    auto text = readText();
    if (!text) return std::nullopt;
    if (name == u"string") return PlistValue{text->toStdString()};
    if (name == u"integer") return readInteger(*text);
    if (name == u"real") return readReal(*text);
    if (name == u"true" || name == u"false") {
      if (!text->trimmed().isEmpty()) return std::nullopt;
      return PlistValue{name == u"true"};
    }
    if (name == u"date") return readDate(*text);
    if (name == u"data") return readData(*text);
    return std::nullopt;
  }

  std::optional<PlistValue> readDict(int depth) {
    if (depth > kMaxPropertyListDepth) return std::nullopt;
    PlistDict dict;
    while (nextMeaningfulToken()) {
      if (xml_.tokenType() == QXmlStreamReader::EndElement) return PlistValue{std::move(dict)};
      if (xml_.tokenType() != QXmlStreamReader::StartElement || xml_.name() != u"key") break;
      auto key = readText();
      if (!key || !nextStartElement()) break;
      auto value = readValue(depth);
      if (!value) break;
      dict.insert_or_assign(key->toStdString(), std::move(*value));
    }
    return std::nullopt;
  }

  std::optional<PlistValue> readArray(int depth) {
    if (depth > kMaxPropertyListDepth) return std::nullopt;
    PlistArray array;
    while (nextMeaningfulToken()) {
      if (xml_.tokenType() == QXmlStreamReader::EndElement) return PlistValue{std::move(array)};
      if (xml_.tokenType() != QXmlStreamReader::StartElement) break;
      auto value = readValue(depth);
      if (!value) break;
      array.push_back(std::move(*value));
    }
    return std::nullopt;
  }

  static std::optional<PlistValue> readInteger(const QString& text) {
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return PlistValue{static_cast<std::int64_t>(number)};
  }

  static std::optional<PlistValue> readReal(const QString& text) {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return PlistValue{number};
  }

  static std::optional<PlistValue> readDate(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!QDateTime::fromString(trimmed, Qt::ISODate).isValid()) return std::nullopt;
    return PlistValue{PlistDate{trimmed.toStdString()}};
  }

  static std::optional<PlistValue> readData(const QString& text) {
    QByteArray encoded = text.toLatin1();
    encoded.replace(' ', "").replace('\t', "").replace('\n', "").replace('\r', "");
    const auto result =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return PlistValue{PlistData(result.decoded.begin(), result.decoded.end())};
  }

  QXmlStreamReader xml_;
};

}  // namespace

std::optional<PlistValue> parsePropertyList(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kMaxPropertyListBytes) return std::nullopt;
  if (bytes.starts_with(kBinaryListMagic)) return std::nullopt;
  const QByteArray xml(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return Reader(xml).readDocument();
}

}  // namespace lumiwand::qt
