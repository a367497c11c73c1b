// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
// Writes the demo catalogue to a file: the same file the server makes on its first start.
#include "demo_catalogue.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "small") != 0 && std::strcmp(argv[2], "full") != 0)) {
    std::fprintf(stderr, "usage: quelvar-make-catalogue FILE [small|full]\n");
    return 2;
  }
  const auto size = argc == 3 && std::strcmp(argv[2], "small") == 0 ? quelvar::server::DemoSize::Small
                                                                     : quelvar::server::DemoSize::Full;
  std::string error;
  if (!quelvar::server::buildDemoCatalogue(argv[1], size, &error)) {
    std::fprintf(stderr, "quelvar-make-catalogue: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
