// Placeholder until the Morse converter exists.
#include "cw/morse.h"
namespace cw {
void doss() {}
}
