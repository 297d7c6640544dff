// zarnctl: the command line for the scheduled jobs of a ZARN CIM host.
#include <iostream>

#include "zarnctl/CommandLine.h"

int main(int argc, char** argv) { return ZARN::Ctl::runCommandLine(argc, argv, std::cout, std::cerr); }
