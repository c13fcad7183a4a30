#include "console_io.h"
#include "dialogue.h"
#include "shared_screen.h"

int main() {
    somma::set_up_standard_streams();
    // Declared first: the streams' functions refer to it.
    somma::SharedScreen screen(somma::standard_streams_on_screen());
    somma::BufferedInput input(somma::standard_input(screen));
    somma::BufferedOutput output(somma::standard_output(screen));
    somma::BufferedOutput error_output(somma::standard_error(screen));
    return somma::run_dialogue(input, output, error_output, somma::show_outcome,
                               somma::wait_for_key);
}
