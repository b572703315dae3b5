// The program of every karven_link_check(): it only has to link.
int main() { return 0; }
