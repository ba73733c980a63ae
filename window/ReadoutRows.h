#pragma once

#include <QObject>
#include <vector>

class QGridLayout;
class QWidget;

namespace lumiwand::qt {

// The readouts with their labels, laid out in as few rows as the window's screen has room for:
// one row where it can, two rows of two where a large font or a 2x scale on a small screen would
// make the window wider than the screen. The window never gets narrower than its content (its
// minimum size comes from the layouts), so without this the readouts would hang off the screen.
class ReadoutRows : public QObject {
 public:
  // Takes over `box`'s layout, whose widgets are label and field pairs, in order; lays them out
  // for the screen `window` is on, and again whenever the window moves to another screen.
  ReadoutRows(QWidget& window, QWidget& box);

  int pairsPerRow() const { return pairsPerRow_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit();
  void arrange(int pairsPerRow);

  QWidget& window_;
  QWidget& box_;
  QGridLayout* grid_;
  std::vector<QWidget*> widgets_;
  int pairsPerRow_ = 0;
};

// Of the window's minimum widths in each arrangement, widest first, the first that fits into
// `room`; the last, the most compact, when none does.
std::size_t firstThatFits(const std::vector<int>& widths, int room);

}  // namespace lumiwand::qt
