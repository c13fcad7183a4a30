#include <iostream>

#include "console_io.h"
#include "dialogue.h"

int main() {
    somma::set_up_standard_streams();
    return somma::run_dialogue(*std::cin.rdbuf(), std::cout, std::cerr, somma::wait_for_key);
}
