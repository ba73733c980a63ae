#include "app/Lumiwand.h"
#include "platform/qt/QtApplication.h"

int main(int argc, char** argv) {
  return lumiwand::qt::runApplication(argc, argv, lumiwand::makeLumiwand);
}
