// A test writes its files as it likes.
#include <fstream>

void fixture(const char* path) { std::ofstream(path) << "data"; }
