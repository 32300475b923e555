// Process entry of the launcher.
#include "app/run.hpp"

int main() { quorvel::app::run(); }
