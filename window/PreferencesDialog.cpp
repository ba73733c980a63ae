#include "window/PreferencesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "platform/qt/Preferences.h"

namespace lumiwand::qt {
namespace {

// An arrow key moves the volume in steps a listener can hear; Page Up and Down in quarters.
constexpr int kVolumeStep = 5;
constexpr int kVolumePageStep = 25;

QString volumeText(int volume) { return QString::number(volume) + " %"; }

}  // namespace

PreferencesDialog::PreferencesDialog(Preferences& preferences,
                                     const std::function<void()>& onChange, QWidget* parent)
    : QDialog(parent) {
  setObjectName("preferencesDialog");
  setWindowTitle("Preferences");

  auto* volume = new QSlider(Qt::Horizontal, this);
  volume->setObjectName("soundVolume");
  volume->setRange(0, Preferences::kMaxVolume);
  volume->setValue(preferences.soundVolume());
  volume->setSingleStep(kVolumeStep);
  volume->setPageStep(kVolumePageStep);
  volume->setAccessibleName("Sound volume");
  auto* volumeLabel = new QLabel("Sound &volume:", this);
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

  auto* flash = new QCheckBox("&Flash the keyboard light", this);
  flash->setObjectName("flashKeyboard");
  flash->setAccessibleName("Flash the keyboard light");
  flash->setChecked(preferences.flashKeyboard());
  auto* glow = new QCheckBox("&Glow in the window", this);
  glow->setObjectName("glowInWindow");
  glow->setAccessibleName("Glow in the window");
  glow->setChecked(preferences.glowInWindow());

  auto* powerButton = new QComboBox(this);
  powerButton->setObjectName("controllerPowerButton");
  powerButton->setAccessibleName("Controller power button");
  for (const auto& choice : kControllerButtonChoices) {
    powerButton->addItem(
        QString::fromUtf8(choice.label.data(), static_cast<qsizetype>(choice.label.size())),
        choice.code);
  }
  powerButton->setCurrentIndex(powerButton->findData(preferences.controllerPowerButton()));
  auto* powerButtonLabel = new QLabel("Controller &power button:", this);
  powerButtonLabel->setBuddy(powerButton);
  auto* rumble = new QCheckBox("&Rumble on strikes", this);
  rumble->setObjectName("rumbleOnStrikes");
  rumble->setAccessibleName("Rumble on strikes");
  rumble->setChecked(preferences.rumbleOnStrikes());

  auto* colour = new QComboBox(this);
  colour->setObjectName("bladeColour");
  colour->setAccessibleName("Blade colour");
  for (const auto& choice : kBladeColours) {
    colour->addItem(
        QString::fromUtf8(choice.label.data(), static_cast<qsizetype>(choice.label.size())),
        QString::fromLatin1(choice.key.data(), static_cast<qsizetype>(choice.key.size())));
  }
  const std::string_view currentColour = preferences.bladeColour().key;
  colour->setCurrentIndex(colour->findData(
      QString::fromLatin1(currentColour.data(), static_cast<qsizetype>(currentColour.size()))));
  auto* colourLabel = new QLabel("Blade &colour:", this);
  colourLabel->setBuddy(colour);
  auto* lightController = new QCheckBox("&Light the controller", this);
  lightController->setObjectName("lightController");
  lightController->setAccessibleName("Light the controller");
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
  layout->addLayout(form);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(volume, &QSlider::valueChanged, this, [&preferences, onChange, volumeValue](int value) {
    volumeValue->setText(volumeText(value));
    preferences.setSoundVolume(value);
    onChange();
  });
  connect(flash, &QCheckBox::toggled, this, [&preferences, onChange](bool on) {
    preferences.setFlashKeyboard(on);
    onChange();
  });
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
