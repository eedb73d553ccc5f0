/*
 * Returns RunApplication's result for all arguments, program name included.
 */
#include <string>
#include <vector>

#include "app/application.h"

int main(int argc, char** argv) {
  return tarsel::RunApplication(std::vector<std::string>(argv, argv + argc));
}
