// Platform sources land here.
