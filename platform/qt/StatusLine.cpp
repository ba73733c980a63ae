#include "platform/qt/StatusLine.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace lumiwand::qt {
namespace {

constexpr const char* kLoadingText = "Loading…";
constexpr const char* kJoiner = " — ";

}  // namespace

StatusLine::StatusLine(QWidget* parent)
    : QWidget(parent),
      label_(new QLabel(this)),
      demo_(new QPushButton("&Try the demo", this)),
      again_(new QPushButton("Play &again", this)) {
  setObjectName("statusLine");
  label_->setObjectName("statusText");
  // No accessible name of its own: a screen reader reads the text the line shows (a name other
  // than the visible words is what a speech-input user cannot say, and what a listener never
  // hears the message for).
  label_->setWordWrap(true);
  label_->setTextFormat(Qt::PlainText);  // the texts carry file names, never markup
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  demo_->setObjectName("tryDemoButton");
  demo_->setAccessibleName("Try the demo");
  demo_->setToolTip("Replay the recorded motion that ships with Lumiwand");
  demo_->hide();
  again_->setObjectName("playAgainButton");
  again_->setAccessibleName("Play again");
  again_->setToolTip("Replay the recording again from its start");
  again_->hide();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label_, 1);
  layout->addWidget(demo_);
  layout->addWidget(again_);
  refresh();
}

void StatusLine::setNotice(Notice topic, const std::string& text) {
  if (text.empty()) {
    notices_.erase(topic);
  } else {
    notices_[topic] = text;
  }
  refresh();
}

void StatusLine::setDemoOffered(bool offered) { demo_->setVisible(offered); }

void StatusLine::setReplayAgainOffered(bool offered) { again_->setVisible(offered); }

void StatusLine::setLoading(bool loading) {
  loading_ = loading;
  refresh();
}

QString StatusLine::text() const { return label_->text(); }

void StatusLine::refresh() {
  QString shown;
  if (loading_) {
    shown = QString::fromUtf8(kLoadingText);
  } else if (!notices_.empty()) {
    shown = QString::fromStdString(notices_.begin()->second);
    // The sensor in use and the file its readings go to both say what the run is doing.
    if (const auto source = notices_.find(Notice::kSource);
        notices_.begin()->first == Notice::kSensor && source != notices_.end()) {
      shown += QString::fromUtf8(kJoiner) + QString::fromStdString(source->second);
    }
  }
  if (shown == label_->text()) return;
  label_->setText(shown);
  // Screen readers hear a new status as it comes, without moving the focus.
  QAccessibleEvent changed(label_, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

}  // namespace lumiwand::qt
