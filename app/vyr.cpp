/*
 * Copies the command line into strings and starts the application on the system desktop.
 */
#include <string>
#include <vector>

#include "main/app_main.hpp"
#include "main/desktop.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return vyr::app_main(args, vyr::open_system_desktop);
}
