// Does nothing; linked by bench/startup.sh against exactly the shared libraries zovk4 needs, so
// that the comparison measures zovk4's own start-up work.
int main() { return 0; }
