// A shared object without the add-on entry point.
extern "C" int not_a_translator()
{
    return 1;
}
