#include <iostream>

#include "console_io.h"
#include "dialogue.h"

int main() {
    somma::set_up_standard_streams();
    somma::BufferedInput input(somma::read_standard_input);
    return somma::run_dialogue(input, std::cout, std::cerr, somma::wait_for_key);
}
