/*
 * Passes the arguments to run and exits with its result.
 */
#include "app.h"

int main(int argc, char** argv) { return tarnvale::run(argc, argv); }
