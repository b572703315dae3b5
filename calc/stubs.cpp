// Placeholder until the calculators exist.
#include "calc/calculators.h"
namespace calc {
void rub() {}
}
