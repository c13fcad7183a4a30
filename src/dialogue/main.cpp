#include <iostream>

#include "console_io.h"
#include "dialogue.h"
#include "standard_input.h"

int main() {
    somma::set_up_standard_streams();
    somma::StandardInput input;
    return somma::run_dialogue(input, std::cout, std::cerr, somma::wait_for_key);
}
