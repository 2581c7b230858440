// pipeline-tool: runs temporary-file and process-pipeline services for the lit suite.
int main() { return 0; }
