#pragma once

#include <QWidget>

#include "platform/MotionPlotModel.h"

namespace lumiwand::qt {

// The last ten seconds of the four readouts, with a mark at every gesture and the lines the
// tick compares against drawn faintly. A painted widget rather than a chart library: it redraws
// only when a tick arrives (nothing at rest), needs no extra package, and uses only the
// palette's colours, so light and dark themes and 2x scaling come for free.
class MotionPlot : public QWidget {
  Q_OBJECT

 public:
  explicit MotionPlot(QWidget* parent = nullptr);

  void push(const MotionFrame& frame);
  void clear();
  const MotionPlotModel& model() const { return model_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isUniform() const;

  MotionPlotModel model_;
};

}  // namespace lumiwand::qt
