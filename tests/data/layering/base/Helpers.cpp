// A function of the base library: engine libraries may call it.
int BaseHelper() { return 1; }
