/*
 * Builds the preferences window and ties each control to its setting. The constructor does all the
 * work: it fills every control from the preferences, lays them out, and connects the signals last,
 * so the initial values trigger neither a setter nor onChange. From then on a change runs the
 * setter first and onChange second, so the callback finds the new value in place. The handlers
 * keep a reference to the preferences, which must outlive the dialog, and their own copy of
 * onChange.
 */
#include "window/PreferencesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QVBoxLayout>

#include "platform/qt/Preferences.h"

namespace lumiwand::qt {
namespace {

// An arrow key moves the volume in steps a listener can hear; Page Up and Down in quarters.
constexpr int kVolumeStep = 5;
constexpr int kVolumePageStep = 25;

// The locale's digits and percent sign; "50 %" in English as before.
QString volumeText(int volume) {
  // Only %1 is a placeholder; the second percent sign has no digit after it, so arg() leaves it as
  // text.
  return QCoreApplication::translate("PreferencesDialog", "%1 %").arg(QLocale().toString(volume));
}

// A string_view need not end in a null character, which translate() relies on, hence the
// std::string; it lives until the call returns. The context must be the one the label was marked
// for translation under, or the label comes back untranslated.
QString choiceLabel(const char* context, std::string_view label) {
  return QCoreApplication::translate(context, std::string(label).c_str());
}

}  // namespace

PreferencesDialog::PreferencesDialog(Preferences& preferences,
                                     const std::function<void()>& onChange, QWidget* parent)
    : QDialog(parent) {
  setObjectName("preferencesDialog");
  setWindowTitle(tr("Preferences"));

  auto* volume = new QSlider(Qt::Horizontal, this);
  volume->setObjectName("soundVolume");
  // Set before the value: a slider starts with a range of 0 to 99 and would clamp a higher volume
  // to that.
  volume->setRange(0, Preferences::kMaxVolume);
  volume->setValue(preferences.soundVolume());
  volume->setSingleStep(kVolumeStep);
  volume->setPageStep(kVolumePageStep);
  // Accessible names repeat the labels without the ampersand, which marks the Alt shortcut. The
  // shortcut letters in this dialog all differ (V, F, G, P, R, C, L); keep it so, as a shared
  // letter no longer triggers a control directly.
  volume->setAccessibleName(tr("Sound volume"));
  auto* volumeLabel = new QLabel(tr("Sound &volume:"), this);
  volumeLabel->setBuddy(volume);
  auto* volumeValue = new QLabel(volumeText(volume->value()), this);
  volumeValue->setObjectName("soundVolumeValue");
  // As wide as its widest value, so the slider does not shift while it moves.
  volumeValue->setMinimumWidth(
      volumeValue->fontMetrics().horizontalAdvance(volumeText(Preferences::kMaxVolume)));
  volumeValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* volumeRow = new QHBoxLayout;
  volumeRow->addWidget(volume, 1);
  volumeRow->addWidget(volumeValue);

  auto* flash = new QCheckBox(tr("&Flash the keyboard light"), this);
  flash->setObjectName("flashKeyboard");
  flash->setAccessibleName(tr("Flash the keyboard light"));
  flash->setChecked(preferences.flashKeyboard());
  auto* glow = new QCheckBox(tr("&Glow in the window"), this);
  glow->setObjectName("glowInWindow");
  glow->setAccessibleName(tr("Glow in the window"));
  glow->setChecked(preferences.glowInWindow());

  auto* powerButton = new QComboBox(this);
  powerButton->setObjectName("controllerPowerButton");
  powerButton->setAccessibleName(tr("Controller power button"));
  for (const auto& choice : kControllerButtonChoices) {
    powerButton->addItem(choiceLabel("ControllerButton", choice.label), choice.code);
  }
  // findData() gives -1 for a code that is not among the choices, and the box then shows no
  // selection.
  powerButton->setCurrentIndex(powerButton->findData(preferences.controllerPowerButton()));
  auto* powerButtonLabel = new QLabel(tr("Controller &power button:"), this);
  powerButtonLabel->setBuddy(powerButton);
  auto* rumble = new QCheckBox(tr("&Rumble on strikes"), this);
  rumble->setObjectName("rumbleOnStrikes");
  rumble->setAccessibleName(tr("Rumble on strikes"));
  rumble->setChecked(preferences.rumbleOnStrikes());

  auto* colour = new QComboBox(this);
  colour->setObjectName("bladeColour");
  colour->setAccessibleName(tr("Blade colour"));
  for (const auto& choice : kBladeColours) {
    // The key travels as item data beside the translated label, so the stored setting does not
    // depend on the language. It is kept as a QString because the lookup below compares it with
    // one made the same way.
    colour->addItem(
        choiceLabel("BladeColour", choice.label),
        QString::fromLatin1(choice.key.data(), static_cast<qsizetype>(choice.key.size())));
  }
  const std::string_view currentColour = preferences.bladeColour().key;
  colour->setCurrentIndex(colour->findData(
      QString::fromLatin1(currentColour.data(), static_cast<qsizetype>(currentColour.size()))));
  auto* colourLabel = new QLabel(tr("Blade &colour:"), this);
  colourLabel->setBuddy(colour);
  auto* lightController = new QCheckBox(tr("&Light the controller"), this);
  lightController->setObjectName("lightController");
  lightController->setAccessibleName(tr("Light the controller"));
  lightController->setChecked(preferences.lightController());

  auto* form = new QFormLayout;
  form->addRow(volumeLabel, volumeRow);
  form->addRow(flash);
  form->addRow(glow);
  form->addRow(colourLabel, colour);
  form->addRow(powerButtonLabel, powerButton);
  form->addRow(rumble);
  form->addRow(lightController);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  auto* layout = new QVBoxLayout(this);
  // The form, and the volume row inside it, were created without a parent; adding them to a layout
  // hands over their ownership.
  layout->addLayout(form);
  layout->addWidget(buttons);

  // Close has the reject role, so it arrives as rejected. It only closes the window: changes
  // already made stay.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Runs for every value the slider passes while dragged, not just the last, so onChange should be
  // cheap. An arrow key at 50 gives one call, with 55.
  connect(volume, &QSlider::valueChanged, this, [&preferences, onChange, volumeValue](int value) {
    volumeValue->setText(volumeText(value));
    preferences.setSoundVolume(value);
    onChange();
  });
  connect(flash, &QCheckBox::toggled, this, [&preferences, onChange](bool on) {
    preferences.setFlashKeyboard(on);
    onChange();
  });
  // Fires only when the index changes, so picking the current entry again does nothing.
  connect(powerButton, &QComboBox::currentIndexChanged, this,
          [&preferences, onChange, powerButton](int index) {
            preferences.setControllerPowerButton(powerButton->itemData(index).toUInt());
            onChange();
          });
  connect(rumble, &QCheckBox::toggled, this, [&preferences, onChange](bool on) {
    preferences.setRumbleOnStrikes(on);
    onChange();
  });
  connect(colour, &QComboBox::currentIndexChanged, this,
          [&preferences, onChange, colour](int index) {
            preferences.setBladeColour(colour->itemData(index).toString().toStdString());
            onChange();
          });
  connect(lightController, &QCheckBox::toggled, this, [&preferences, onChange](bool on) {
    preferences.setLightController(on);
    onChange();
  });
  connect(glow, &QCheckBox::toggled, this, [&preferences, onChange](bool on) {
    preferences.setGlowInWindow(on);
    onChange();
  });
}

}  // namespace lumiwand::qt
