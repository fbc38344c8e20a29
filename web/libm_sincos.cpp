// sin and cos for the web build, computed exactly as the native build's C
// library computes them on x86-64 with FMA (its IBM Accurate Mathematical
// Library code in its FMA build), so that both builds draw the same pixels.
// The WebAssembly C library's own sin and cos differ from it in the last bit
// for some angles. The algorithm, constants and table are the C library's;
// every multiply-add its compiler fused is an explicit std::fma here (the
// build contracts nothing by itself), the rest is the same IEEE arithmetic.
// The large-argument reduction is its plain, unfused build.
//
// Derived from the GNU C Library 2.36 (sysdeps/ieee754/dbl-64/s_sin.c,
// branred.c, usncs.h, sincostab.c):
//   IBM Accurate Mathematical Library
//   Copyright (C) 2001-2022 Free Software Foundation, Inc.
//   Licensed under the GNU Lesser General Public License, version 2.1 or
//   (at your option) any later version; see <https://www.gnu.org/licenses/>.
#include <cmath>
#include <cstdint>

namespace {

// (The web build's C++ library has no bit_cast yet.)
template <typename To, typename From>
constexpr To bit_cast(From v) {
  return __builtin_bit_cast(To, v);
}

// Coefficients of the sine series for small arguments in do_sin, from the cube of x to its
// eleventh power.
constexpr double s1 = -0x1.5555555555555p-3;
constexpr double s2 = 0x1.1111111110ECEp-7;
constexpr double s3 = -0x1.A01A019DB08B8p-13;
constexpr double s4 = 0x1.71DE27B9A7ED9p-19;
constexpr double s5 = -0x1.ADDFFC2FCDF59p-26;
// Doubles near this value lie 1/128 apart, so adding it rounds an argument below 1 to the table's
// step and leaves the step number in the low bits of the sum.
constexpr double big = 0x1.8000000000000p45;
constexpr double hp0 = 0x1.921FB54442D18p0;
constexpr double hp1 = 0x1.1A62633145C07p-54;
// pi/2 cut into four pieces of falling size, whose sum carries far more digits than one double.
// The first two are short enough that their products with quarter-turn counts up to 2^26 are
// exact.
constexpr double mp1 = 0x1.921FB58000000p0;
constexpr double mp2 = -0x1.DDE973C000000p-27;
constexpr double pp3 = -0x1.CB3B398000000p-55;
constexpr double pp4 = -0x1.d747f23e32ed7p-83;
constexpr double hpinv = 0x1.45F306DC9C883p-1;
// Doubles near this value lie 1 apart, so adding it rounds to the nearest integer, whose low two
// bits can then be read from the sum.
constexpr double toint = 0x1.8000000000000p52;

constexpr double sn3 = -1.66666666666664880952546298448555E-01;
constexpr double sn5 = 8.33333214285722277379541354343671E-03;
constexpr double cs2 = 4.99999999999999999999950396842453E-01;
constexpr double cs4 = -4.16666666666664434524222570944589E-02;
constexpr double cs6 = 1.38888874007937613028114285595617E-03;

// sin, its correction, cos, its correction, for 440 / 4 points.
constexpr uint64_t kSinCosTable[440] = {
    0x0000000000000000ull, 0x0000000000000000ull, 0x3FF0000000000000ull, 0x0000000000000000ull,
    0x3F7FFFEAAAAEEEEFull, 0xBC1E45E2EC67B77Cull, 0x3FEFFFC000155552ull, 0x3C8F4A01A0196DAEull,
    0x3F8FFFAAAAEEEED5ull, 0xBC02AB639A9F0777ull, 0x3FEFFF000155549Full, 0x3C828A28A03A5EF3ull,
    0x3F97FF7001033255ull, 0x3BFEFE2B51527336ull, 0x3FEFFDC006BFF7E6ull, 0x3C8AE6DAE86977BDull,
    0x3F9FFEAAAEEEE86Full, 0xBC3CD406FB224AE2ull, 0x3FEFFC00155527D3ull, 0xBC83B54492D89B5Bull,
    0x3FA3FEB2B12D45D5ull, 0x3C34EC54203D1C11ull, 0x3FEFF9C03414A7BAull, 0x3C6991F4BE6C59BFull,
    0x3FA7FDC01032FBA9ull, 0xBC4599BDF46E997Aull, 0x3FEFF7006BFDF99Full, 0xBC78B3B560648D5Full,
    0x3FABFC6D78586DACull, 0x3C18E4FD03DBF236ull, 0x3FEFF3C0C8103A31ull, 0x3C74856DBDDC0E66ull,
    0x3FAFFAAAEEED4EDBull, 0xBC42D16D32684B69ull, 0x3FEFF0015549F4D3ull, 0x3C8328387B99426Full,
    0x3FB1FC343D808BEFull, 0xBC5F3D32E6F3BE4Full, 0x3FEFEBC222A8EF9Full, 0x3C57934934F54C77ull,
    0x3FB3FACB12D1755Bull, 0xBC5921915299468Cull, 0x3FEFE7034129EF6Full, 0xBC6CBF4337C96F97ull,
    0x3FB5F911FD10B737ull, 0xBC50184F02BE9102ull, 0x3FEFE1C4C3C873EBull, 0xBC35A9C9057C4A02ull,
    0x3FB7F701032550E4ull, 0x3C3AFC2D1800501Aull, 0x3FEFDC06BF7E6B9Bull, 0x3C831902B535F8DBull,
    0x3FB9F4902D55D1F9ull, 0x3C52696D7EAC1DC1ull, 0x3FEFD5C94B43E000ull, 0xBC62E768CB4F92F9ull,
    0x3FBBF1B78568391Dull, 0x3C5E91841DEA4CC8ull, 0x3FEFCF0C800E99B1ull, 0x3C6EA3D786D186ACull,
    0x3FBDEE6F16C1CCE6ull, 0xBC450F8E2FB71673ull, 0x3FEFC7D078D1BC88ull, 0x3C8075D2447DB685ull,
    0x3FBFEAAEEE86EE36ull, 0xBC4AFCB2BCC6F03Bull, 0x3FEFC015527D5BD3ull, 0x3C8B68F35094EFB8ull,
    0x3FC0F3378DDD71D1ull, 0x3C6D8468724F0F9Eull, 0x3FEFB7DB2BFE0695ull, 0x3C821DADF4F65AB1ull,
    0x3FC1F0D3D7AFCEAFull, 0xBC66EF95099769A5ull, 0x3FEFAF22263C4BD3ull, 0xBC552ACE133A2769ull,
    0x3FC2EE285E4AB88Full, 0xBC6E4D0F05DEE058ull, 0x3FEFA5EA641C36F2ull, 0x3C404DA6ED17CC7Cull,
    0x3FC3EB312C5D66CBull, 0x3C647D666B66CB91ull, 0x3FEF9C340A7CC428ull, 0x3C8C5B6B063B7462ull,
    0x3FC4E7EA4DC5F27Bull, 0x3C5949DB2AC072FCull, 0x3FEF91FF40374D01ull, 0xBC67D03F4D3A9E4Cull,
    0x3FC5E44FCFA126F3ull, 0xBC66F443063F89B6ull, 0x3FEF874C2E1EECF6ull, 0xBC8C6514E1332B16ull,
    0x3FC6E05DC05A4D4Cull, 0xBBD32C5C8B81C940ull, 0x3FEF7C1AFEFFDE24ull, 0xBC78F55BC47540B1ull,
    0x3FC7DC102FBAF2B5ull, 0x3C45AB50E23C97C3ull, 0x3FEF706BDF9ECE1Cull, 0xBC8698C80C36DCB4ull,
    0x3FC8D7632EFAA944ull, 0xBC620FA262CBB953ull, 0x3FEF643EFEB82ACDull, 0x3C76B00AC1FE28ACull,
    0x3FC9D252D0CEC312ull, 0x3C59C43D80B1137Dull, 0x3FEF57948CFF6797ull, 0x3C6E3A0D3E03B1D5ull,
    0x3FCACCDB297A0765ull, 0xBC59883B57D6CDEBull, 0x3FEF4A6CBD1E3A79ull, 0x3C813DF0EDAEBB57ull,
    0x3FCBC6F84EDC6199ull, 0x3C69C1A56A7B0CABull, 0x3FEF3CC7C3B3D16Eull, 0xBC621A3AD28A3494ull,
    0x3FCCC0A6588289A3ull, 0xBC6868D09BC87C6Bull, 0x3FEF2EA5D753FFEDull, 0x3C8CC4215F56D583ull,
    0x3FCDB9E15FB5A5D0ull, 0xBC632E20D6CC6FC2ull, 0x3FEF20073086649Full, 0x3C7B940416C1984Bull,
    0x3FCEB2A57F8AE5A3ull, 0xBC60BE06AF572CEBull, 0x3FEF10EC09C5873Bull, 0x3C8D9072762C1283ull,
    0x3FCFAAEED4F31577ull, 0xBC615D88508E32B8ull, 0x3FEF01549F7DEEA1ull, 0x3C8D3C1E99E5CAFDull,
    0x3FD0515CBF65155Cull, 0xBC79B8C29DFD8EC8ull, 0x3FEEF141300D2F26ull, 0xBC82AA1B08DED372ull,
    0x3FD0CD00CEF36436ull, 0xBC79FB0A0C93E2B5ull, 0x3FEEE0B1FBC0F11Cull, 0xBC4BFD2380BBC3B1ull,
    0x3FD14861AA94DDEBull, 0xBC6BE881B5B615A4ull, 0x3FEECFA744D5EFA1ull, 0xBC556D0A4AF541D0ull,
    0x3FD1C37D64C6B876ull, 0x3C746076FE0DCFF5ull, 0x3FEEBE214F76EFA8ull, 0xBC802F9F12BA543Eull,
    0x3FD23E52111AAF36ull, 0xBC74F080334EFF18ull, 0x3FEEAC2061BBAF4Full, 0x3C62C1D53E94658Dull,
    0x3FD2B8DDC43EB49Full, 0x3C61553899F2D807ull, 0x3FEE99A4C3A7CD83ull, 0xBC82264B1BC53CE8ull,
    0x3FD3331E94049F87ull, 0x3C7E0CB6B40C302Cull, 0x3FEE86AEBF29A9EDull, 0x3C89397AFDBB58A7ull,
    0x3FD3AD129769D3D8ull, 0x3C003D5504878398ull, 0x3FEE733EA0193D40ull, 0xBC86428B3546CE13ull,
    0x3FD426B7E69EE697ull, 0xBC7F09C75705C59Full, 0x3FEE5F54B436E9D0ull, 0x3C87EB0FD02FC8BCull,
    0x3FD4A00C9B0F3D20ull, 0x3C7823BA6BB08EADull, 0x3FEE4AF14B2A449Cull, 0xBC868CA02E8A6833ull,
    0x3FD5190ECF68A77Aull, 0x3C7B357155EEF0F3ull, 0x3FEE3614B680D6A5ull, 0xBC727793AA015237ull,
    0x3FD591BC9FA2F597ull, 0x3C67C74BAC3FE0CBull, 0x3FEE20BF49ACD6C1ull, 0xBC5660AEC7EF636Cull,
    0x3FD60A1429078775ull, 0x3C5B1FD80BA89133ull, 0x3FEE0AF15A03DBCEull, 0x3C5FE8E702771AE6ull,
    0x3FD682138A38D7F7ull, 0xBC7D889202444AADull, 0x3FEDF4AB3EBD875Eull, 0xBC8E2D8A7E6736C4ull,
    0x3FD6F9B8E33A0255ull, 0x3C742BC14EE9DA0Dull, 0x3FEDDDED50F228D6ull, 0xBC6E80C8D42BA2BFull,
    0x3FD7710255764214ull, 0xBC66EAD7314BB6CEull, 0x3FEDC6B7EB995912ull, 0x3C54B364776DCD35ull,
    0x3FD7E7EE03C86D4Eull, 0xBC7B63BCDABF5AF2ull, 0x3FEDAF0B6B888E83ull, 0x3C8A249E2B5E5CEAull,
    0x3FD85E7A12826949ull, 0x3C78A40E9B5FACE0ull, 0x3FED96E82F71A9DCull, 0x3C8FF61BD5D2039Dull,
    0x3FD8D4A4A774992Full, 0x3C744A02EA766326ull, 0x3FED7E4E97E17B4Aull, 0xBC63B770352BED94ull,
    0x3FD94A6BE9F546C5ull, 0xBC769CE13E683F58ull, 0x3FED653F073E4040ull, 0xBC876236434BEC37ull,
    0x3FD9BFCE02E80510ull, 0x3C709E39A320B0A4ull, 0x3FED4BB9E1C619E0ull, 0x3C8F34BB77858F61ull,
    0x3FDA34C91CC50CCAull, 0xBC5A310E3B50CECDull, 0x3FED31BF8D8D7C06ull, 0x3C7E60DD3089CBDDull,
    0x3FDAA95B63A09277ull, 0xBC66293EB13C0381ull, 0x3FED1750727D94F0ull, 0x3C80D52B1EC1A48Eull,
    0x3FDB1D8305321617ull, 0xBC7AE242CB99F519ull, 0x3FECFC6CFA52AD9Full, 0x3C88B5B5508F2A0Dull,
    0x3FDB913E30DBAC43ull, 0xBC7E38AD2F6C3FF1ull, 0x3FECE115909A82E5ull, 0x3C81F139BB31109Aull,
    0x3FDC048B17B140A3ull, 0x3C619FE6757E9FA7ull, 0x3FECC54AA2B2972Eull, 0x3C64EE162BA83A98ull,
    0x3FDC7767EC7FD19Eull, 0xBC5EB14D1A3D5826ull, 0x3FECA90C9FC67D0Bull, 0xBC646A81485E3462ull,
    0x3FDCE9D2E3D4A51Full, 0xBC62FC8A12DAE298ull, 0x3FEC8C5BF8CE1A84ull, 0x3C7AB3D1A1590123ull,
    0x3FDD5BCA34047661ull, 0x3C728A44A75FC29Cull, 0x3FEC6F39208BE53Bull, 0xBC8741DBFBAADB42ull,
    0x3FDDCD4C15329C9Aull, 0x3C70D4C6E171FD9Aull, 0x3FEC51A48B8B175Eull, 0xBC61BBB43B9AA880ull,
    0x3FDE3E56C1582A69ull, 0xBC50A4821099F88Full, 0x3FEC339EB01DDD81ull, 0xBC8CAAF5EE82C5C0ull,
    0x3FDEAEE8744B05F0ull, 0xBC5789B43C9B027Dull, 0x3FEC1528065B7D50ull, 0xBC8892111312E828ull,
    0x3FDF1EFF6BC4F97Bull, 0x3C717212F8A7525Cull, 0x3FEBF641081E7536ull, 0x3C8B7BD71628A9A1ull,
    0x3FDF8E99E76ABC97ull, 0x3C59D950AF2D00A3ull, 0x3FEBD6EA310294F5ull, 0x3C731BBCC88C109Dull,
    0x3FDFFDB628D2F57Aull, 0x3C6F4A992E905B6Aull, 0x3FEBB723FE630F32ull, 0x3C772BD2452D0A39ull,
    0x3FE0362939C69955ull, 0xBC82D8CD78397B01ull, 0x3FEB96EEEF58840Eull, 0x3C545A3CC78FADE0ull,
    0x3FE06D3686946E5Bull, 0x3C83F5AE4538FF1Bull, 0x3FEB764B84B704C2ull, 0xBC8F5848C21B389Bull,
    0x3FE0A4021E9E1001ull, 0xBC86F643A13914F6ull, 0x3FEB553A410C104Eull, 0x3C58FF7947027A16ull,
    0x3FE0DA8B26B5672Eull, 0xBC8A58DEF0BEE909ull, 0x3FEB33BBA89C8948ull, 0x3C8EA6A51D1F6CA9ull,
    0x3FE110D0C4B69C3Bull, 0x3C8D918998809981ull, 0x3FEB11D04162A4C6ull, 0x3C71DD561EFBC0C2ull,
    0x3FE146D21F8B7F82ull, 0x3C7BF9535E2739A8ull, 0x3FEAEF78930BD275ull, 0xBC7F836279746F94ull,
    0x3FE17C8E5F2EEDB0ull, 0x3C635E57102E2488ull, 0x3FEACCB526F69DE5ull, 0x3C88FB6A8DD6B6CCull,
    0x3FE1B204ACB02FDDull, 0xBC5F190C70CBB5FFull, 0x3FEAA98688308913ull, 0xBC0B83D607CD5070ull,
    0x3FE1E7343236574Cull, 0x3C722A3FA4F41D5Aull, 0x3FEA85ED4373E02Dull, 0x3C69BE06385EC792ull,
    0x3FE21C1C1B0394CFull, 0x3C5E5B324B23AA31ull, 0x3FEA61E9E72586AFull, 0x3C858330E2FD453Full,
    0x3FE250BB93788BBBull, 0x3C7EA3D02457BCCEull, 0x3FEA3D7D0352BDCFull, 0xBC868DBAECA19669ull,
    0x3FE28511C917A067ull, 0xBC801DF1D9A16B70ull, 0x3FEA18A729AEE445ull, 0x3C395E25736C0358ull,
    0x3FE2B91DEA88421Eull, 0xBC8FA371DB216AB0ull, 0x3FE9F368ED912F85ull, 0xBC81D200C5791606ull,
    0x3FE2ECDF279A3082ull, 0x3C8D3557E0E7E37Eull, 0x3FE9CDC2E3F25E5Cull, 0x3C83F99112993F62ull,
    0x3FE32054B148BC4Full, 0x3C8F6B42095A135Bull, 0x3FE9A7B5A36A6514ull, 0x3C8722CFCC9FA7A9ull,
    0x3FE3537DB9BE0367ull, 0x3C6B327E7AF040F0ull, 0x3FE98141C42E1310ull, 0x3C8D1FF80488F08Dull,
    0x3FE386597456282Bull, 0xBC710FADA93B07A8ull, 0x3FE95A67E00CB1FDull, 0xBC80BEFDA21F862Dull,
    0x3FE3B8E715A2840Aull, 0xBC797653A7D2F07Bull, 0x3FE93328926D9E92ull, 0xBC8BB77003600CDAull,
    0x3FE3EB25D36CD53Aull, 0xBC5BE570E1570FC0ull, 0x3FE90B84784DDAF7ull, 0xBC70FEB10AB93B87ull,
    0x3FE41D14E4BA6790ull, 0x3C84608FD287ECF5ull, 0x3FE8E37C303D9AD1ull, 0xBC6463A4B53D4BF8ull,
    0x3FE44EB381CF386Bull, 0xBC83ED6C1E6A5505ull, 0x3FE8BB105A5DC900ull, 0x3C8863E03E9474C1ull,
    0x3FE48000E431159Full, 0xBC8B194A7463ED10ull, 0x3FE89241985D871Full, 0x3C8C48D9C413ED84ull,
    0x3FE4B0FC46AAB761ull, 0x3C20DA05738CC59Aull, 0x3FE869108D77A6C6ull, 0x3C7338FFE2BFE9DDull,
    0x3FE4E1A4E54ED51Bull, 0xBC8A492F89B7C76Aull, 0x3FE83F7DDE701CA0ull, 0xBC4152CF609BC6E8ull,
    0x3FE511F9FD7B351Cull, 0xBC85C0E861C48831ull, 0x3FE8158A31916D5Dull, 0xBC6DE8B90B8228DEull,
    0x3FE541FACDDBB724ull, 0x3C7232C28520D391ull, 0x3FE7EB362EAA1488ull, 0x3C5A1D65A4A5959Full,
    0x3FE571A6966D59B3ull, 0x3C5C843B4D0FB198ull, 0x3FE7C0827F09E54Full, 0xBC6C73D6D72AEE68ull,
    0x3FE5A0FC98813A12ull, 0xBC8D82E2B7D4227Bull, 0x3FE7956FCD7F6543ull, 0xBC8AB276E9D45AE4ull,
    0x3FE5CFFC16BF8F0Dull, 0x3C896CB370EB578Aull, 0x3FE769FEC655211Full, 0xBC6827D5CF8C68C5ull,
    0x3FE5FEA4552A9E57ull, 0x3C80B6CEF7EE20B7ull, 0x3FE73E30174EFBA1ull, 0xBC65D3AE3D94AD5Full,
    0x3FE62CF49921AC79ull, 0xBC8EDD9855B6241Aull, 0x3FE712046FA77678ull, 0x3C8425B0A5029C81ull,
    0x3FE65AEC2963E755ull, 0x3C8126F96B71053Cull, 0x3FE6E57C800CF55Eull, 0x3C860286DEDBD0A6ull,
    0x3FE6888A4E134B2Full, 0xBC86B7D37644D5E6ull, 0x3FE6B898FA9EFB5Dull, 0x3C715AC786CCF4B2ull,
    0x3FE6B5CE50B7821Aull, 0xBC65D5158F702E0Full, 0x3FE68B5A92EB6253ull, 0xBC89A91AD985F89Cull,
    0x3FE6E2B77C40BDE1ull, 0xBC70E729857FAD53ull, 0x3FE65DC1FDEB8CBAull, 0xBC597C1B47337C77ull,
    0x3FE70F451D0A8C40ull, 0x3C697EDE3885770Dull, 0x3FE62FCFF20191C7ull, 0x3C6D9143895756EFull,
    0x3FE73B7680DEA578ull, 0xBC72248306DC12A2ull, 0x3FE6018526F563DFull, 0x3C846CA5E0E432D0ull,
    0x3FE7674AF6F7B524ull, 0x3C7E9D3F94AC84A8ull, 0x3FE5D2E255F1F17Aull, 0x3C80314104C8892Bull,
    0x3FE792C1D0041D52ull, 0xBC8ABF05EEB354EBull, 0x3FE5A3E839824077ull, 0x3C8428AA2759BE62ull,
    0x3FE7BDDA5E28B3C2ull, 0x3C4AD1197CCD0393ull, 0x3FE574978D8E83F2ull, 0x3C8F4714AF282D23ull,
    0x3FE7E893F5037959ull, 0x3C80EEFBAA650C4Cull, 0x3FE544F10F592CA5ull, 0xBC8E7AE8E6C7A62Full,
    0x3FE812EDE9AE4BA4ull, 0xBC87830ADF402DDAull, 0x3FE514F57D7BF3DAull, 0x3C747A108073C259ull,
};

double table(int k) { return bit_cast<double>(kSinCosTable[k]); }
uint32_t low_word(double x) { return static_cast<uint32_t>(bit_cast<uint64_t>(x)); }
// The high half has the sign, the exponent and the top 20 mantissa bits, enough for sin and cos to
// sort arguments into ranges by integer comparison.
uint32_t high_word(double x) { return static_cast<uint32_t>(bit_cast<uint64_t>(x) >> 32); }

// Cosine of x + dx, where dx is a small correction to x. It writes |x| as a table point p plus a
// remainder r and uses cos(p + r) = cos p - (sin p sin r + cos p (1 - cos r)). For 0.3 the step is
// 38, the point 0.296875, the remainder 0.003125 and the table index 152. |x| must stay below
// 109.5 steps, about 0.855, or the index passes the table's end.
double do_cos(double x, double dx) {
  // Cosine is even, so x loses its sign and the correction has to flip with it.
  if (x < 0) dx = -dx;
  const double u = big + std::fabs(x);
  x = std::fabs(x) - (u - big) + dx;
  const double xx = x * x;
  const double s = std::fma(x * xx, std::fma(xx, sn5, sn3), x);
  const double c = xx * std::fma(xx, std::fma(xx, cs6, cs4), cs2);
  const int k = static_cast<int>(low_word(u) << 2);
  const double sn = table(k);
  const double ssn = table(k + 1);
  const double cs = table(k + 2);
  const double ccs = table(k + 3);
  // The small terms are summed among themselves and added to the table cosine at the end, which
  // keeps their rounding errors well below the result's last bit.
  const double cor = std::fma(-sn, s, std::fma(-cs, c, std::fma(-s, ssn, ccs)));
  return cs + cor;
}

// Sine of x + dx, with the same bound on |x| as do_cos. Small arguments use the series directly,
// larger ones the table and sin(p + r) = sin p + (cos p sin r - sin p (1 - cos r)).
double do_sin(double x, double dx) {
  const double xold = x;
  if (std::fabs(x) < 0.126) {
    const double xx = x * x;
    const double p = std::fma(std::fma(std::fma(std::fma(s5, xx, s4), xx, s3), xx, s2), xx, s1);
    // The correction enters as dx times the cosine of x, taken as 1 - x*x/2, which is where the
    // -0.5 * dx comes from.
    const double t = std::fma(std::fma(p, x, -(0.5 * dx)), xx, dx);
    return x + t;
  }
  // The table part works on |x|, so dx follows the sign change, and copysign puts the argument's
  // sign back at the end.
  if (x <= 0) dx = -dx;
  const double u = big + std::fabs(x);
  x = std::fabs(x) - (u - big);
  const double xx = x * x;
  const double s = x + std::fma(x * xx, std::fma(xx, sn5, sn3), dx);
  const double c = std::fma(x, dx, xx * std::fma(xx, std::fma(xx, cs6, cs4), cs2));
  const int k = static_cast<int>(low_word(u) << 2);
  const double sn = table(k);
  const double ssn = table(k + 1);
  const double cs = table(k + 2);
  const double ccs = table(k + 3);
  const double cor = std::fma(s, cs, std::fma(-sn, c, std::fma(s, ccs, ssn)));
  return std::copysign(sn + cor, xold);
}

// Writes x as quarter turns plus a remainder of at most about pi/4, given as *a plus a small
// correction *da, and returns the count modulo 4. For x = 3, 3 * 2/pi is 1.91, so two quarter
// turns come off, the remainder is -0.1416 and the result 2. Callers keep |x| below about
// 105414350, where the count stays within 2^26.
int reduce_sincos(double x, double* a, double* da) {
  const double t = std::fma(x, hpinv, toint);
  const double xn = t - toint;
  const double y = std::fma(-xn, mp2, std::fma(-xn, mp1, x));
  // A negative count also lands in the right quadrant: -1 gives 3.
  const int n = static_cast<int>(low_word(t) & 3);
  // Subtracting the third and fourth pieces can round, so what is lost at each step is worked out
  // and kept in db. Without it the result would lose digits when x lies close to a multiple of
  // pi/2.
  const double t2 = std::fma(-xn, pp3, y);
  double db = std::fma(-xn, pp3, y - t2);
  const double b = std::fma(-xn, pp4, t2);
  db += std::fma(-xn, pp4, t2 - b);
  *a = b;
  *da = db;
  return n;
}

// Sine of n quarter turns plus a + da: bit 0 of n picks cosine over sine, bit 1 negates. With n =
// 2 and a = -0.1416 it gives 0.1411, the sine of 3. Higher bits are ignored, so cos may pass 4.
double do_sincos(double a, double da, int n) {
  const double r = (n & 1) ? do_cos(a, da) : do_sin(a, da);
  return (n & 2) ? -r : r;
}

// x = n pi/2 + (a + aa) for |x| of 105414350 and more; returns n mod 4.
constexpr double toverp[75] = {
    10680707.0, 7228996.0,  1387004.0,  2578385.0,  16069853.0, 12639074.0, 9804092.0,  4427841.0,
    16666979.0, 11263675.0, 12935607.0, 2387514.0,  4345298.0,  14681673.0, 3074569.0,  13734428.0,
    16653803.0, 1880361.0,  10960616.0, 8533493.0,  3062596.0,  8710556.0,  7349940.0,  6258241.0,
    3772886.0,  3769171.0,  3798172.0,  8675211.0,  12450088.0, 3874808.0,  9961438.0,  366607.0,
    15675153.0, 9132554.0,  7151469.0,  3571407.0,  2607881.0,  12013382.0, 4155038.0,  6285869.0,
    7677882.0,  13102053.0, 15825725.0, 473591.0,   9065106.0,  15363067.0, 6271263.0,  9264392.0,
    5636912.0,  4652155.0,  7056368.0,  13614112.0, 10155062.0, 1944035.0,  9527646.0,  15080200.0,
    6658437.0,  6231200.0,  6832269.0,  16767104.0, 5075751.0,  3212806.0,  1398474.0,  7579849.0,
    6349435.0,  12618859.0, 4703257.0,  12806093.0, 14477321.0, 2786137.0,  12875403.0, 9837734.0,
    14528324.0, 13719321.0, 343717.0};

// The weight of the first 24-bit digit of 2/pi in toverp once x has been scaled by 2^-600: 600 -
// 24 = 576. Each later digit weighs 2^24 times less.
constexpr double t576 = 0x1p576;
constexpr double tm600 = 0x1p-600;
constexpr double tm24 = 0x1p-24;
constexpr double big2 = 0x1.8p52;
constexpr double big3 = 0x1.8p54;
// 2^27 + 1, the factor that splits a double into two halves of at most 26 bits, whose products
// with other short numbers are exact.
constexpr double split = 134217729.0;
// mp1 + bmp2 is exactly hp0, so branred can multiply by hp0 in two short pieces.
constexpr double bmp2 = bit_cast<double>(uint64_t{0xBE4DDE9740000000});

// One half of x (x1 or x2) times 2/pi, in three parts.
void branred_part(double xi, double* b_out, double* bb_out, double* sum_out) {
  double r[6];
  // The exponent of the scaled x decides the first digit used; products with earlier digits are
  // multiples of 4 quarter turns and cannot affect the result. For x = 1e22 the exponent field is
  // 496 after scaling, so k is 46 / 24 = 1 and the weight 2^552. The largest double gives k = 41,
  // so k + 5 stays inside the table.
  int k = static_cast<int>((high_word(xi) >> 20) & 2047);
  k = (k - 450) / 24;
  // A small or zero lower half would give a negative digit number.
  if (k < 0) k = 0;
  double gor = bit_cast<double>(bit_cast<uint64_t>(t576) - (static_cast<uint64_t>(k * 24) << 52));
  for (int i = 0; i < 6; i++) {
    r[i] = xi * toverp[k + i] * gor;
    gor *= tm24;
  }
  double sum = 0;
  // Whole quarter turns move into sum before the products are added, so the fraction keeps its low
  // bits.
  for (int i = 0; i < 3; i++) {
    const double s = (r[i] + big2) - big2;
    sum += s;
    r[i] -= s;
  }
  double t = 0;
  for (int i = 0; i < 6; i++) t += r[5 - i];
  // t was added from the small end up; going back from the large end recovers the rounding error
  // of that sum.
  double bb = (((((r[0] - t) + r[1]) + r[2]) + r[3]) + r[4]) + r[5];
  double s = (t + big2) - big2;
  sum += s;
  t -= s;
  const double b = t + bb;
  bb = (t - b) + bb;
  // Quarter turns count modulo 4, so the nearest multiple of 4 is dropped: 7 becomes -1.
  s = (sum + big3) - big3;
  sum -= s;
  *b_out = b;
  *bb_out = bb;
  *sum_out = sum;
}

// Reduction for arguments too large for reduce_sincos, with the same kind of result. It multiplies
// x by the digits of 2/pi that matter at its size, keeps the quarter turns modulo 4, and turns the
// remaining fraction back into an angle by multiplying by pi/2.
int branred(double x, double* a, double* aa) {
  // Without this scaling the multiplication by split would overflow for the largest doubles.
  x *= tm600;
  double t = x * split;
  const double x1 = t - (t - x);
  const double x2 = x - x1;
  double b1, bb1, sum1, b2, bb2, sum2;
  branred_part(x1, &b1, &bb1, &sum1);
  branred_part(x2, &b2, &bb2, &sum2);
  double sum = sum1 + sum2;
  double b = b1 + b2;
  double bb = (std::fabs(b1) > std::fabs(b2)) ? (b1 - b) + b2 : (b2 - b) + b1;
  // Brings the fraction within half a quarter turn either way, so the angle stays within about
  // pi/4 and in the table's reach: 0.7 becomes -0.3 with one more quarter turn.
  if (b > 0.5) {
    b -= 1.0;
    sum += 1.0;
  } else if (b < -0.5) {
    b += 1.0;
    sum -= 1.0;
  }
  double s = b + (bb + bb1 + bb2);
  t = ((b - s) + bb) + (bb1 + bb2);
  b = s * split;
  const double t1 = b - (b - s);
  const double t2 = s - t1;
  b = s * hp0;
  // The first bracket is the rounding error of s * hp0, found from products of the halves; the
  // rest adds the shares of hp1 and of the low part t.
  bb = (((t1 * mp1 - b) + t1 * bmp2) + t2 * mp1) + (t2 * bmp2 + s * hp1 + t * hp0);
  s = b + bb;
  t = (b - s) + bb;
  *a = s;
  *aa = t;
  return static_cast<int>(sum) & 3;
}

}  // namespace

extern "C" double sin(double x) {
  const uint32_t k = high_word(x) & 0x7fffffff;
  double a, da;
  // Below 2^-26 the cubic term is under half a unit in the last place, so x is its own sine; the
  // sign of -0.0 is kept too.
  if (k < 0x3e500000) return x;
  // The bound is the high word of 0.85546875, or 109.5/128, the end of the table's reach.
  if (k < 0x3feb6000) return do_sin(x, 0);
  // Up to about 2.426, sin|x| = cos(pi/2 - |x|) has an argument within the table's reach, and as
  // |x| is below pi the sine has the sign of x.
  if (k < 0x400368fd) return std::copysign(do_cos(hp0 - std::fabs(x), hp1), x);
  if (k < 0x419921FB) {
    const int n = reduce_sincos(x, &a, &da);
    return do_sincos(a, da, n);
  }
  if (k < 0x7ff00000) {
    const int n = branred(x, &a, &da);
    return do_sincos(a, da, n);
  }
  // Infinity divided by itself gives NaN, and a NaN stays NaN.
  return x / x;
}

extern "C" double cos(double x) {
  const uint32_t k = high_word(x) & 0x7fffffff;
  double a, da;
  // Below 2^-27, x*x/2 is less than 2^-55, too small to move the result off 1.
  if (k < 0x3e400000) return 1.0;
  if (k < 0x3feb6000) return do_cos(x, 0);
  if (k < 0x400368fd) {
    const double y = hp0 - std::fabs(x);
    // Near pi/2 the difference y has few correct digits left, so hp1 is added in and the rounding
    // error kept in da. For x equal to hp0, y is 0 and the result is hp1, about 6.12e-17.
    a = y + hp1;
    da = (y - a) + hp1;
    return do_sin(a, da);
  }
  if (k < 0x419921FB) {
    const int n = reduce_sincos(x, &a, &da);
    // cos x = sin(x + pi/2), so the sine path is reused one quarter turn on: for x = 3, n + 1 is 3
    // and the answer is -cos(-0.1416), about -0.99.
    return do_sincos(a, da, n + 1);
  }
  if (k < 0x7ff00000) {
    const int n = branred(x, &a, &da);
    return do_sincos(a, da, n + 1);
  }
  return x / x;
}
