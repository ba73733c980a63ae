#pragma once

#include <QDialog>
#include <functional>

namespace lumiwand::qt {

class Preferences;

// The preferences window. Every change is kept and applied at once; onChange runs after each.
class PreferencesDialog : public QDialog {
  Q_OBJECT

 public:
  PreferencesDialog(Preferences& preferences, const std::function<void()>& onChange,
                    QWidget* parent = nullptr);
};

}  // namespace lumiwand::qt
