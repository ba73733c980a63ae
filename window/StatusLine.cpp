#include "window/StatusLine.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace lumiwand::qt {
namespace {

constexpr const char* kLoadingText = QT_TRANSLATE_NOOP("StatusLine", "Loading…");
constexpr const char* kJoiner = " — ";

// The topics that answer something the user did, rather than say what the blade is doing.
bool answersAnAction(Notice topic) { return topic == Notice::kReport || topic == Notice::kUpdate; }

QLabel* makeLine(const char* name, QWidget* parent) {
  auto* line = new QLabel(parent);
  line->setObjectName(name);
  // No accessible name of its own: a screen reader reads the text the line shows (a name other
  // than the visible words is what a speech-input user cannot say, and what a listener never
  // hears the message for).
  line->setWordWrap(true);
  line->setTextFormat(Qt::PlainText);  // the texts carry file names, never markup
  line->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return line;
}

// Screen readers hear a new text as it comes, without moving the focus.
void showText(QLabel* line, const QString& text) {
  if (text == line->text()) return;
  line->setText(text);
  QAccessibleEvent changed(line, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

}  // namespace

StatusLine::StatusLine(QWidget* parent)
    : QWidget(parent),
      label_(makeLine("statusText", this)),
      actionLabel_(makeLine("actionText", this)),
      demo_(new QPushButton(tr("&Try the demo"), this)),
      again_(new QPushButton(tr("Play &again"), this)) {
  setObjectName("statusLine");
  actionLabel_->hide();
  demo_->setObjectName("tryDemoButton");
  demo_->setAccessibleName(tr("Try the demo"));
  demo_->setToolTip(tr("Replay the recorded motion that ships with Lumiwand"));
  demo_->hide();
  auto* lines = new QVBoxLayout;
  lines->setContentsMargins(0, 0, 0, 0);
  lines->addWidget(label_);
  lines->addWidget(actionLabel_);
  again_->setObjectName("playAgainButton");
  again_->setAccessibleName(tr("Play again"));
  again_->setToolTip(tr("Replay the recording again from its start"));
  again_->hide();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(lines, 1);
  layout->addWidget(demo_);
  layout->addWidget(again_);
  refresh();
}

void StatusLine::setNotice(Notice topic, const std::string& text) {
  if (!answersAnAction(topic)) {
    if (text.empty()) {
      states_.erase(topic);
    } else {
      states_[topic] = text;
    }
    refresh();
    return;
  }
  std::erase(actions_, topic);
  actionTexts_.erase(topic);
  if (!text.empty()) {
    actions_.insert(actions_.begin(), topic);
    actionTexts_[topic] = text;
  }
  refresh();
}

void StatusLine::setDemoOffered(bool offered) {
  demo_->setVisible(offered);
  // Offered, it is what a user without a sensor most likely wants: Enter presses it, and the
  // keyboard starts on it.
  demo_->setDefault(offered);
  if (offered) demo_->setFocus(Qt::OtherFocusReason);
}

void StatusLine::setReplayAgainOffered(bool offered) { again_->setVisible(offered); }

void StatusLine::setLoading(bool loading) {
  loading_ = loading;
  refresh();
}

QString StatusLine::text() const { return label_->text(); }

QString StatusLine::actionText() const { return actionLabel_->text(); }

void StatusLine::refresh() {
  QString state;
  if (loading_) {
    state = QCoreApplication::translate("StatusLine", kLoadingText);
  } else if (!states_.empty()) {
    state = QString::fromStdString(states_.begin()->second);
    // The sensor in use and the file its readings go to both say what the run is doing.
    if (const auto source = states_.find(Notice::kSource);
        states_.begin()->first == Notice::kSensor && source != states_.end()) {
      state += QString::fromUtf8(kJoiner) + QString::fromStdString(source->second);
    }
  }
  showText(label_, state);
  const QString action =
      actions_.empty() ? QString() : QString::fromStdString(actionTexts_.at(actions_.front()));
  showText(actionLabel_, action);
  actionLabel_->setVisible(!action.isEmpty());
}

}  // namespace lumiwand::qt
