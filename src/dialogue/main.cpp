#include "console_io.h"
#include "dialogue.h"
#include "shared_screen.h"

int main() {
    somma::set_up_standard_streams();
    // Declared first: the streams' functions refer to it.
    somma::SharedScreen screen(somma::standard_streams_on_screen());
    somma::BufferedInput input(screen.input(somma::read_standard_input));
    somma::BufferedOutput output(screen.output(somma::write_standard_output));
    somma::BufferedOutput error_output(screen.errors(somma::write_standard_error));
    return somma::run_dialogue(input, output, error_output, somma::show_outcome,
                               somma::wait_for_key);
}
