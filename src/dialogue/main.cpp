#include "console_io.h"
#include "dialogue.h"

int main() {
    somma::set_up_standard_streams();
    somma::BufferedInput input(somma::read_standard_input);
    somma::BufferedOutput output(somma::write_standard_output);
    somma::BufferedOutput error_output(somma::write_standard_error);
    return somma::run_dialogue(input, output, error_output, somma::show_outcome,
                               somma::wait_for_key);
}
