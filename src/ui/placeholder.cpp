// Window sources land here.
