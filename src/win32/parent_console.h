// k360.exe is a windowed program: started from cmd.exe it has no standard
// output of its own, and --help or --version would print nowhere.
#pragma once

// Points the standard streams that lead nowhere at the console of the
// program that started this one, when it has one.
void UseParentConsole();
