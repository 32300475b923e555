// Process entry of the launcher.
#include "run.hpp"

int main() { quorvel::app::run(); }
