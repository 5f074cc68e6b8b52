// A library in the dialog library's place that has none of its entries.
extern "C" __attribute__((visibility("default"))) int QorStubWithoutEntries() { return 0; }
