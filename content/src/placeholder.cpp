// Placeholder until the file layer lands.
