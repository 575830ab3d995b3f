#pragma once
// The viewer's own function: shows one clip file. Returns the exit status.
int rvxview_main(int argc, char** argv);
