// The program's entry: hands over to the game's WinMain and returns its result.
#include "startup.h"

int main() { return WinMain(nullptr, nullptr, nullptr, 0); }
