// Placeholders until the card files exist.
#include "cards/card_files.h"
namespace cards {
void rub2() {}
void freq() {}
}  // namespace cards
