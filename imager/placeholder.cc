// placeholder
int imager_placeholder;
